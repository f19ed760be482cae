#include "api/diagnostics.h"
#include "api/mavuapi.h"
#include "model/urltext.h"
#include "player/vlcinstance.h"
#include "player/vlcmediaplayer.h"
#include "store/appstore.h"
#include "support/fakeserver.h"
#include "support/testsupport.h"

#include <QMutex>
#include <QTcpServer>
#include <QtTest>

using TestSupport::await;

namespace {

QMutex g_capturedMutex;
QStringList g_captured;

void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&g_capturedMutex);
    g_captured.append(QString::fromUtf8(context.category ? context.category : "") + QLatin1Char(' ') + message);
}

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// What the diagnostics write, and that the account's secrets never reach them.
class TestDiagnostics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void maskedAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("masked");
        QTest::newRow("list action") << "http://p.test:8080/player_api.php?username=jo&password=secret&action=get_live_streams&category_id=3"
                                     << "http://p.test:8080/player_api.php?username=***&password=***&action=get_live_streams&category_id=3";
        QTest::newRow("account") << "http://p.test/player_api.php?username=jo&password=secret"
                                 << "http://p.test/player_api.php?username=***&password=***";
        QTest::newRow("encoded password") << "http://p.test/player_api.php?username=jo&password=a%26b%2Bc%3D&action=x"
                                          << "http://p.test/player_api.php?username=***&password=***&action=x";
        QTest::newRow("playlist address") << "http://p.test/get.php?username=jo&password=secret&type=m3u_plus"
                                          << "http://p.test/get.php?username=***&password=***&type=m3u_plus";
        QTest::newRow("live") << "http://p.test:8080/live/jo/secret/42.ts" << "http://p.test:8080/live/***/***/42.ts";
        QTest::newRow("movie") << "http://p.test/movie/jo/secret/7.mkv" << "http://p.test/movie/***/***/7.mkv";
        QTest::newRow("episode") << "http://p.test/series/jo/secret/9001.mp4" << "http://p.test/series/***/***/9001.mp4";
        QTest::newRow("catch-up") << "http://p.test/timeshift/jo/secret/45/2024-05-01:20-15/42.m3u8"
                                  << "http://p.test/timeshift/***/***/45/2024-05-01:20-15/42.m3u8";
        QTest::newRow("password holding slashes") << "http://p.test/live/jo/pa/s/s/42.ts" << "http://p.test/live/***/***/42.ts";
        QTest::newRow("catch-up, password holding a slash") << "http://p.test/timeshift/jo/pa/ss/45/2024-05-01:20-15/42.m3u8"
                                                            << "http://p.test/timeshift/***/***/45/2024-05-01:20-15/42.m3u8";
        QTest::newRow("path before the kind") << "http://p.test/panel/movie/jo/secret/7.mp4" << "http://p.test/panel/movie/***/***/7.mp4";
        QTest::newRow("encoded user") << "http://p.test/live/jo%20doe/secret/42.ts" << "http://p.test/live/***/***/42.ts";
        QTest::newRow("password equal to the stream id") << "http://p.test/live/jo/42/42.ts" << "http://p.test/live/***/***/42.ts";
        QTest::newRow("password equal to the action")
            << "http://p.test/player_api.php?username=jo&password=get_vod_info&action=get_vod_info&vod_id=5"
            << "http://p.test/player_api.php?username=***&password=***&action=get_vod_info&vod_id=5";
        QTest::newRow("password equal to the host") << "http://secret/live/jo/secret/1.ts" << "http://secret/live/***/***/1.ts";
        QTest::newRow("credentials before the host") << "http://jo:secret@p.test/live.m3u" << "http://***@p.test/live.m3u";
        QTest::newRow("device service") << "https://devices.test/api/playlist_information/AA:BB:CC:DD:EE:FF/macos"
                                        << "https://devices.test/api/playlist_information/AA:BB:CC:DD:EE:FF/macos";
        QTest::newRow("an image") << "http://p.test/images/logos/3.png" << "http://p.test/images/logos/3.png";
        QTest::newRow("too short for credentials") << "http://p.test/live/42.ts" << "http://p.test/live/42.ts";
    }

    void maskedAddress()
    {
        QFETCH(QString, address);
        QTEST(Diagnostics::maskedAddress(QUrl(address, QUrl::StrictMode)), "masked");
    }

    void requestName_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("action") << "http://p.test/player_api.php?username=u&password=p&action=get_series" << "get_series";
        QTest::newRow("account") << "http://p.test/player_api.php?username=u&password=p" << "account";
        QTest::newRow("device service") << "https://d.test/api/get_app_setting/AA/macos" << "/api/get_app_setting/AA/macos";
        QTest::newRow("a stream") << "http://p.test/live/u/p/1.ts" << "/live/***/***/1.ts";
    }

    void requestName()
    {
        QFETCH(QString, address);
        QTEST(Diagnostics::requestName(QUrl(address)), "name");
    }

    // With every category on, requests, decoding and a player opening a stream write their
    // lines, and none of them holds the user name or the password in any spelling.
    void nothingLoggedHoldsTheAccount()
    {
        VlcInstance::testing::addArgument("--aout=dummy");
        const QString user = QStringLiteral("Zelda Q");
        const QString password = QStringLiteral("Pa55+w/rd&x=y");
        FakeServer server;
        const Playlist playlist{server.start(), user, password};
        server.onAction(QStringLiteral("get_vod_streams"), FakeServer::Reply::json(R"([{"stream_id":1},{"stream_id":2}])"));
        FakeServer::Reply missing = FakeServer::Reply::json("<html>not here</html>", 404);
        missing.contentType = "text/html";
        server.onAction(QStringLiteral("get_vod_info"), missing);
        const Playlist refused{QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), user, password};

        QLoggingCategory::setFilterRules(QStringLiteral("mavu.*.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        QCOMPARE(await(MavuAPI::vodStreams(playlist))->size(), 2);
        await(MavuAPI::vodInfo(playlist, QStringLiteral("1")));
        await(MavuAPI::playlistExpiry(refused));
        {
            VlcMediaPlayer player;
            player.open(*AppStore::streamURL(refused, QStringLiteral("live"), QStringLiteral("42"), QStringLiteral("ts")), {});
            // libVLC reports the failure and then its stop.
            QTRY_VERIFY_WITH_TIMEOUT(player.state() == MediaPlayer::State::Error || player.state() == MediaPlayer::State::Stopped,
                                     30000);
        }
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        QMutexLocker lock(&g_capturedMutex);
        const QString all = g_captured.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QLatin1String("mavu.network get_vod_streams status 200")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("mavu.network get_vod_info status 404")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("mavu.network account unreachable ConnectionRefusedError")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("mavu.decode get_vod_streams 2 records")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("mavu.timing first byte get_vod_streams")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("mavu.timing decoded get_vod_streams")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("mavu.player open http://127.0.0.1")), qPrintable(all));
        for (const QString &secret : {user, password}) {
            for (const QString &spelling : {secret, QString::fromLatin1(QUrl::toPercentEncoding(secret)), UrlText::encodePathText(secret),
                                            QString::fromLatin1(secret.toUtf8().toBase64())}) {
                QVERIFY2(!all.contains(spelling), qPrintable(spelling));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
