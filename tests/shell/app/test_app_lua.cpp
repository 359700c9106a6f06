// AppConst, IpPort, GameManager and LuaHelper as the scripts reach them.

#include <gtest/gtest.h>

#include "app/game_manager.h"
#include "core/app_const.h"
#include "shell/lua_checks.h"

using namespace ZvFramework;

namespace {

class AppLuaTest : public zvtest::LuaCheckTest {};

TEST_F(AppLuaTest, EverySettingAndConstantReadsItsValue) {
  AppConst::LogFlag = {"load", "", "ab"};
  AppConst::ZvUpdataUrlIndex = 4;
  AppConst::WebIps = {{"10.0.0.1", "81"}, {"http://w.example", "0"}};
  ExpectCases(R"(
    check('InitFile', AppConst.InitFile, 'init.txt')
    check('InitLuaBundle', AppConst.InitLuaBundle, 'lua')
    check('LuaBundleFile', AppConst.LuaBundleFile, 'luabundle.txt')
    check('HotresRemoteVersion', AppConst.HotresRemoteVersion, 'version_remote.txt')
    check('BundleDataName', AppConst.BundleDataName, 'res_bundle_data.dat')
    check('MemoryBundleFile', AppConst.MemoryBundleFile, 'menory.txt')
    check('EncryptExtName', AppConst.EncryptExtName, '.bytes')
    check('binKey1', AppConst.binKey1, 'QlPusv20')
    check('LuaByteMode', AppConst.LuaByteMode, false)
    check('TimerInterval', AppConst.TimerInterval, 1)
    check('ApkName', AppConst.ApkName, '/vorep.apk')
    check('ConfigName', AppConst.ConfigName, 'config.txt')
    check('EnableInstallApk', AppConst.EnableInstallApk, false)
    check('UseDownloadType', AppConst.UseDownloadType, DownloadType.NewDownload)
    check('DownloadType values', DownloadType.NexoDownload * 10 + DownloadType.HttpClientDownload, 23)
    check('ZvZipVerifyMd5', AppConst.ZvZipVerifyMd5, false)
    check('ZvLoadingTestDownloadAll', AppConst.ZvLoadingTestDownloadAll, true)
    check('ZvModule0InApk', AppConst.ZvModule0InApk, true)
    check('ZvTestStopServerUrl', AppConst.ZvTestStopServerUrl, false)
    check('ZvStoreType', AppConst.ZvStoreType, 0)
    check('ZvUpdataUrlIndex', AppConst.ZvUpdataUrlIndex, 4)
    check('UpdateUrls', AppConst.UpdateUrls.Count, 0)
    check('CheckStopServerUrls', AppConst.CheckStopServerUrls.Count, 0)
    check('LogFlag count', AppConst.LogFlag.Count, 3)
    check('LogFlag empty middle', AppConst.LogFlag[1], '')
    check('LogFlag last', AppConst.LogFlag[2], 'ab')
    check('WebIps count', AppConst.WebIps.Count, 2)
    check('WebIps ip', AppConst.WebIps[0].ip, '10.0.0.1')
    check('WebIps port', AppConst.WebIps[0].port, '81')
    check('reqParamV is a map', type(AppConst.reqParamV.Count), 'number')
    check('customSubChannelDict unknown', AppConst.customSubChannelDict:ContainsKey('no such channel'), false)
  )");
}

TEST_F(AppLuaTest, WritesFromLuaChangeWhatTheShellReads) {
  ExpectCases(R"(
    AppConst.LogFlag = {'ab'}
    AppConst.UseDownloadType = DownloadType.HttpClientDownload
    AppConst.ZvZipVerifyMd5 = true
    AppConst.ZvUpdataUrlIndex = 2
    local entry = IpPort()
    entry.ip = '10.2.2.2'
    entry.port = '8081'
    AppConst.WebIps = {entry}
    AppConst.InitWebIp()
    check('WebIp from the list', AppConst.WebIp, '10.2.2.2')
    AppConst.InitUpdateUrl()
    AppConst.InitCheckStopServerUrl()
    check('UpdateUrl rebuilt', AppConst.UpdateUrl, 'http://10.2.2.2:8081/UpdateUrl')
    check('CheckStopServerUrl rebuilt', AppConst.CheckStopServerUrl, 'http://10.2.2.2:8081/CheckStopServerUrl')
    check_error('UseDownloadType outside the enumeration', 'no DownloadType', function() AppConst.UseDownloadType = 7 end)
  )");
  EXPECT_EQ(AppConst::LogFlag, std::vector<std::string>{"ab"});
  EXPECT_EQ(AppConst::UseDownloadType, DownloadType::HttpClientDownload);
  EXPECT_TRUE(AppConst::ZvZipVerifyMd5);
  EXPECT_EQ(AppConst::ZvUpdataUrlIndex, 2);
  ASSERT_EQ(AppConst::WebIps.size(), 1u);
  EXPECT_EQ(AppConst::WebIps[0].port, "8081");
  // The flag list set from Lua filters the flagged debug lines at once.
  zvtest::LogCapture log;
  ASSERT_TRUE(Run("ZvDebug.Log('socket', 'hidden line'); ZvDebug.Log('ab', 'shown line')"));
  EXPECT_FALSE(log.Contains("hidden line"));
  EXPECT_TRUE(log.Contains("shown line"));
}

TEST_F(AppLuaTest, GameManagerDecodesAndLuaHelperFindsClasses) {
  ExpectCases(R"(
    check('buffKey', GameManager.buffKey, 'JpAcyz87')
    check('buffKey2', GameManager.buffKey2, 'TmQzxq75')
    check('plain body is returned as it is', tostring(GameManager.Decrypt('body', 'JpAcyz87')), 'body')
    check('GetType qualified', LuaHelper.GetType('ZvFramework.AppConst'), AppConst)
    check('GetType short', LuaHelper.GetType('Util'), Util)
    check('GetType of a plain Lua table', LuaHelper.GetType('string'), nil)
    check('GetType of nothing', LuaHelper.GetType('ZvFramework.NoSuchClass'), nil)
    check('GetType of empty text', LuaHelper.GetType(''), nil)
  )");
}

}  // namespace
