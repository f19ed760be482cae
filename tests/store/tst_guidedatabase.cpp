#include "store/guidedatabase.h"
#include "support/testsupport.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

constexpr qint64 hour = 3600;
constexpr qint64 t0 = 1714521600; // 2024-05-01 00:00 UTC

XmltvReader::Programme programme(int channel, qint64 start, std::optional<qint64> stop, const QString &title, int offset = 0)
{
    XmltvReader::Programme p;
    p.channel = channel;
    p.start = XmltvReader::Time{start, offset};
    p.stop = stop;
    p.title = title;
    p.desc = title + QStringLiteral(" described");
    return p;
}

QStringList titles(const QList<GuideProgram> &programs)
{
    QStringList out;
    for (const GuideProgram &program : programs)
        out.append(program.title);
    return out;
}

mode_t modeOf(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// Writes a guide of the given programmes for channels "a" and "b".
bool writeGuide(const QString &path, const QList<XmltvReader::Programme> &programmes, qint64 keptFrom = 0)
{
    GuideDatabase::Writer writer(path);
    return writer.begin({QStringLiteral("a"), QStringLiteral("b")}) && writer.add(programmes) && writer.commit(t0, keptFrom);
}

} // namespace

// The guide database: what it keeps, what a reader sees while a new guide is written, and
// how the file is protected.
class TestGuideDatabase : public QObject
{
    Q_OBJECT

    TestSupport::TempFolder m_folder;
    QString path() const { return m_folder.file(QStringLiteral("guide.sqlite")); }

private Q_SLOTS:
    void cleanup() { QFile::remove(path()); }

    void fileNameHidesTheAccount()
    {
        const Playlist playlist{QStringLiteral("http://user:secret@provider.example:8080"), QStringLiteral("alice"),
                                QStringLiteral("p@ss/word")};
        const QString name = GuideDatabase::fileName(playlist);
        QVERIFY(name.startsWith(QStringLiteral("guide-")) && name.endsWith(QStringLiteral(".sqlite")));
        for (const QString &part : {QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("provider"), QStringLiteral("p@ss")})
            QVERIFY2(!name.contains(part), qPrintable(name));
        // The same account on the same host is the same guide; another user is another.
        QCOMPARE(GuideDatabase::fileName({playlist.host, playlist.username, QStringLiteral("changed")}), name);
        QVERIFY(GuideDatabase::fileName({playlist.host, QStringLiteral("bob"), playlist.password}) != name);
    }

    // Missing stops come from the next programme of the channel (in time, whatever the
    // order of the file), or an hour at the end; repeats count once; overlaps are cut.
    void stopsRepeatsAndOverlaps()
    {
        QVERIFY(writeGuide(path(), {
                                       programme(0, t0 + 2 * hour, std::nullopt, QStringLiteral("Third")),
                                       programme(0, t0, std::nullopt, QStringLiteral("First")),
                                       programme(0, t0 + hour, t0 + 2 * hour, QStringLiteral("Second")),
                                       programme(0, t0 + hour, t0 + 2 * hour, QStringLiteral("Second again")),
                                       programme(1, t0, t0 + 3 * hour, QStringLiteral("Long")),
                                       programme(1, t0 + hour, t0 + 2 * hour, QStringLiteral("Inside")),
                                   }));
        GuideDatabase::Reader reader(path());
        const auto rows = reader.programs({QStringLiteral("a"), QStringLiteral("b")}, t0, t0 + 6 * hour);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(titles(rows[0]), QStringList({"First", "Second", "Third"}));
        QCOMPARE(rows[0][0].stop, t0 + hour);
        QCOMPARE(rows[0][2].stop, t0 + 3 * hour); // the last: an hour
        QCOMPARE(titles(rows[1]), QStringList({"Long", "Inside"}));
        QCOMPARE(rows[1][0].stop, t0 + hour);
    }

    void windowsOfTime_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << t0 << t0 + 24 * hour << QStringList({"Night", "Morning", "Day", "Evening"});
        QTest::newRow("inside one long programme") << t0 + 8 * hour << t0 + 9 * hour << QStringList({"Day"});
        QTest::newRow("a long one begun long before") << t0 + 17 * hour << t0 + 19 * hour << QStringList({"Day", "Evening"});
        QTest::newRow("ends where the window begins") << t0 + 5 * hour << t0 + 6 * hour + 60 << QStringList({"Day"});
        QTest::newRow("in the gap") << t0 + 5 * hour + 1800 << t0 + 5 * hour + 2000 << QStringList();
        QTest::newRow("after everything") << t0 + 30 * hour << t0 + 40 * hour << QStringList();
        QTest::newRow("empty window") << t0 + 8 * hour << t0 + 8 * hour << QStringList();
    }

    void windowsOfTime()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QStringList, expected);
        QVERIFY(writeGuide(path(), {
                                       programme(0, t0, t0 + 4 * hour, QStringLiteral("Night")),
                                       programme(0, t0 + 4 * hour, t0 + 5 * hour, QStringLiteral("Morning")),
                                       // a gap of an hour
                                       programme(0, t0 + 6 * hour, t0 + 18 * hour, QStringLiteral("Day")),
                                       programme(0, t0 + 18 * hour, t0 + 20 * hour, QStringLiteral("Evening")),
                                   }));
        GuideDatabase::Reader reader(path());
        QCOMPARE(titles(reader.programs({QStringLiteral("a")}, from, to).value(0)), expected);
    }

    void channelsAskedFor()
    {
        QVERIFY(writeGuide(path(), {programme(0, t0, t0 + hour, QStringLiteral("A1")), programme(1, t0, t0 + hour, QStringLiteral("B1"))}));
        GuideDatabase::Reader reader(path());
        // In the order asked, an unknown id empty, the same id twice filled twice.
        const auto rows = reader.programs({QStringLiteral("b"), QStringLiteral("nope"), QStringLiteral("a"), QStringLiteral("b")}, t0, t0 + hour);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(titles(rows[0]), QStringList({"B1"}));
        QVERIFY(rows[1].isEmpty());
        QCOMPARE(titles(rows[2]), QStringList({"A1"}));
        QCOMPARE(titles(rows[3]), QStringList({"B1"}));
        // Details carry the description and the clock the guide wrote.
        const auto details = reader.program(QStringLiteral("a"), t0);
        QVERIFY(details);
        QCOMPARE(details->desc, QStringLiteral("A1 described"));
        QVERIFY(!reader.program(QStringLiteral("a"), t0 + 1));
    }

    void oldProgrammesAreDropped()
    {
        QVERIFY(writeGuide(path(),
                           {programme(0, t0, t0 + hour, QStringLiteral("Gone")), programme(0, t0 + hour, t0 + 2 * hour, QStringLiteral("Ends late")),
                            programme(0, t0 + 2 * hour, std::nullopt, QStringLiteral("Open end"))},
                           t0 + hour + 1800));
        GuideDatabase::Reader reader(path());
        QCOMPARE(titles(reader.programs({QStringLiteral("a")}, t0 - 10 * hour, t0 + 10 * hour).value(0)),
                 QStringList({"Ends late", "Open end"}));
        QCOMPARE(reader.summary()->programmes, 2);
        QCOMPARE(reader.summary()->keptFrom, t0 + hour + 1800);
        QCOMPARE(reader.summary()->importedAt, t0);
    }

    // A reader that has the guide open keeps reading the old one until it opens again; a
    // writer that never commits changes nothing and leaves no file behind.
    void replacementIsAtomic()
    {
        QVERIFY(writeGuide(path(), {programme(0, t0, t0 + hour, QStringLiteral("Old"))}));
        GuideDatabase::Reader before(path());
        QCOMPARE(titles(before.programs({QStringLiteral("a")}, t0, t0 + hour).value(0)), QStringList({"Old"}));

        {
            GuideDatabase::Writer abandoned(path());
            QVERIFY(abandoned.begin({QStringLiteral("a")}));
            QVERIFY(abandoned.add({programme(0, t0, t0 + hour, QStringLiteral("Half"))}));
        }
        GuideDatabase::Writer writer(path());
        QVERIFY(writer.begin({QStringLiteral("a")}));
        QVERIFY(writer.add({programme(0, t0, t0 + hour, QStringLiteral("New"))}));
        // Mid-import: the file in place is still the old guide, and owner-only as it is written.
        const QStringList files = QDir(m_folder.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        for (const QString &file : files)
            QCOMPARE(modeOf(m_folder.file(file)), mode_t(0600));
        GuideDatabase::Reader during(path());
        QCOMPARE(titles(during.programs({QStringLiteral("a")}, t0, t0 + hour).value(0)), QStringList({"Old"}));

        QVERIFY(writer.commit(t0, 0));
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files), QStringList({"guide.sqlite"}));
        QCOMPARE(modeOf(path()), mode_t(0600));
        QCOMPARE(titles(before.programs({QStringLiteral("a")}, t0, t0 + hour).value(0)), QStringList({"Old"}));
        GuideDatabase::Reader after(path());
        QCOMPARE(titles(after.programs({QStringLiteral("a")}, t0, t0 + hour).value(0)), QStringList({"New"}));
    }

    void noGuideOrNotAGuide()
    {
        GuideDatabase::Reader missing(path());
        QVERIFY(!missing.open());
        QVERIFY(missing.programs({QStringLiteral("a")}, t0, t0 + hour).value(0).isEmpty());

        QFile garbage(path());
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("this is not a database, not even close to one");
        garbage.close();
        GuideDatabase::Reader broken(path());
        QVERIFY(!broken.open());
    }

    void unwritableFolderFails()
    {
        GuideDatabase::Writer writer(QStringLiteral("/proc/mavu-guide-test/guide.sqlite"));
        QVERIFY(!writer.begin({QStringLiteral("a")}));
        QVERIFY(!writer.errorText().isEmpty());
    }

    void clockTexts()
    {
        GuideProgram program;
        program.start = t0 + 20 * hour + 15 * 60 - 2 * hour; // 20:15 at +02:00
        program.stop = program.start + 45 * 60;
        program.offsetMinutes = 120;
        program.title = QStringLiteral("Evening News");
        QCOMPARE(program.timeRange(), QStringLiteral("20:15 ~ 21:00"));
        const EpgProgram epg = program.toEpgProgram(QStringLiteral("ch1.lab"));
        QCOMPARE(epg.start, QStringLiteral("2024-05-01 20:15:00"));
        QCOMPARE(epg.end, QStringLiteral("2024-05-01 21:00:00"));
        QCOMPARE(epg.id, QStringLiteral("ch1.lab2024-05-01 20:15:00"));
        QCOMPARE(epg.startTs, double(program.start));
    }
};

QTEST_GUILESS_MAIN(TestGuideDatabase)
#include "tst_guidedatabase.moc"
