// Skin pictures are decoded once per process: every name under which one
// picture is embedded gives the same pixmap, pixel for pixel what the
// resource holds, at the ratio it is drawn at; a picture control decodes
// its picture when it is painted or asked for.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "platform/ui/skin_controls.h"
#include "platform/ui/skin_pictures.h"

class SkinPicturesTest : public QObject {
    Q_OBJECT
private slots:
    void namesOfOnePictureShareOnePixmap_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<double>("scale");
        QStringList tabs, buttons;
        for (int n = 1; n <= 9; ++n) tabs << QStringLiteral(":/skin/Form1/Button%1A.png").arg(n);
        for (const char* name : {"Form2a/Button1A", "Form2b/Button1A", "Form3/Button1A", "Form4a/CloseButtonA",
                                 "Form4b/YesButtonA", "Form4b/NoButtonA"})
            buttons << QStringLiteral(":/skin/%1.png").arg(QLatin1String(name));
        const QStringList boxes{QStringLiteral(":/skin/Form4a/WndImage.png"),
                                QStringLiteral(":/skin/Form4b/WndImage.png")};
        for (double scale : {1.0, 2.0}) {
            const QByteArray at = "at " + QByteArray::number(scale);
            QTest::newRow("nine tabs " + at) << tabs << scale;
            QTest::newRow("dialog buttons " + at) << buttons << scale;
            QTest::newRow("message boxes " + at) << boxes << scale;
        }
    }

    void namesOfOnePictureShareOnePixmap() {
        QFETCH(QStringList, names);
        QFETCH(double, scale);
        const QPixmap first = LoadSkinPicture(names.front(), scale);
        QVERIFY(!first.isNull());
        QCOMPARE(first.devicePixelRatio(), scale);
        // The very pixels of the picture as Qt decodes it on its own.
        const QString file = scale > 1 ? DoubleSizePicturePath(names.back()) : names.back();
        QCOMPARE(first.toImage(), QPixmap(file).toImage());
        for (const QString& name : names) QCOMPARE(LoadSkinPicture(name, scale).cacheKey(), first.cacheKey());
    }

    void otherPicturesStayApart() {
        const qint64 tab = LoadSkinPicture(QStringLiteral(":/skin/Form1/Button1A.png"), 1.0).cacheKey();
        QVERIFY(LoadSkinPicture(QStringLiteral(":/skin/Form1/Button1B.png"), 1.0).cacheKey() != tab);
        QVERIFY(LoadSkinPicture(QStringLiteral(":/skin/Form1/BrowseA.png"), 1.0).cacheKey() != tab);
        QVERIFY(LoadSkinPicture(QStringLiteral(":/skin/Form1/Button1A.png"), 2.0).cacheKey() != tab);
        QVERIFY(LoadSkinPicture(QStringLiteral(":/skin/Form1/NoSuchPicture.png"), 1.0).isNull());
    }

    // The same bytes drawn at two ratios are two pixmaps: a picture whose
    // double-size file holds the very same PNG keeps its ratio at each scale.
    void sameBytesAtAnotherRatioStayApart() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString small = dir.filePath(QStringLiteral("Same.png"));
        const QString large = DoubleSizePicturePath(small);
        QVERIFY(QFile::copy(QStringLiteral(":/skin/Form1/StartB.png"), small));
        QVERIFY(QFile::copy(QStringLiteral(":/skin/Form1/StartB.png"), large));
        const QPixmap one = LoadSkinPicture(small, 1.0);
        const QPixmap two = LoadSkinPicture(small, 2.0);
        QCOMPARE(one.devicePixelRatio(), 1.0);
        QCOMPARE(two.devicePixelRatio(), 2.0);
        QCOMPARE(two.deviceIndependentSize(), QSizeF(one.size()) / 2);
        QCOMPARE(LoadSkinPicture(small, 1.0).devicePixelRatio(), 1.0);
    }

    void controlShowsItsNamedPicture() {
        QWidget form;
        TSkinPicture a(&form, QStringLiteral("Button3A"), 0, 0, 60, 35);
        a.SetPicture(QStringLiteral(":/skin/Form1/Button3A.png"));
        QVERIFY(a.HasPicture());
        QCOMPARE(a.Picture().cacheKey(),
                 LoadSkinPicture(QStringLiteral(":/skin/Form1/Button7A.png"), qApp->devicePixelRatio()).cacheKey());
        a.SetPicture(QStringLiteral(":/skin/Form1/NoSuchPicture.png"));
        QVERIFY(!a.HasPicture());
        a.SetPicture(QStringLiteral(":/skin/Form1/Button3B.png"));
        a.ClearPicture();
        QVERIFY(!a.HasPicture());
        a.SetPicture(QStringLiteral(":/skin/Form1/ArrowImage.png"));
        a.SetPicture(QPixmap());
        QVERIFY2(!a.HasPicture(), "a later pixmap replaces a picture not yet decoded");
    }
};

QTEST_MAIN(SkinPicturesTest)
#include "skin_pictures_qtest.moc"
