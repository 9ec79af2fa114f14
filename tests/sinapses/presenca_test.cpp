// A companion's presence settings per account: their stored form, the load once per key, a
// setting made before the load winning over the stored one, and the gaze the mascot's eyes
// follow.

#include "sinapses/presenca.h"

#include "apoio/tarefa.h"
#include "data/store_preferencias.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Settings travel between a preferences file in a temporary folder and the memory of
// PresencaDasSinapses. There ler() answers from memory alone, carregar() fills a key from the
// store, and definir() sets the value in memory and writes it out. A key already in memory is not
// loaded again, so the order of definir() and carregar() decides which value stands, and mudou
// tells listeners of a change. The gaze tests need none of this: they feed points and rectangles
// to the calculation and check the direction that comes back.
class PresencaDaSinapse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        loja = aguardar(Preferencias::abrir(pasta.filePath(u"preferencias.json"_s)));
        _presenca = std::make_unique<PresencaDasSinapses>(loja.get());
    }
    PresencaDasSinapses& presenca() { return *_presenca; }
    // Writes straight to the store, behind the back of the presence object, whose memory stays as
    // it was. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void guardar(const QString& conta, const QString& sinapse, const QString& texto) {
        ASSERT_TRUE(aguardar(loja->gravar(PresencaDasSinapses::chave(conta, sinapse), texto)));
    }

    // Members are destroyed in reverse order, so the presence object goes before the store it
    // points to, and the folder goes last.
    QTemporaryDir pasta;
    std::unique_ptr<Preferencias> loja;
    std::unique_ptr<PresencaDasSinapses> _presenca;
};

TEST_F(PresencaDaSinapse, WhatWasNeverLoadedReadsAsTheDefaults) {
    const ConfiguracaoDePresenca c = presenca().ler(u"conta"_s, u"s1"_s);
    EXPECT_EQ(c.modo, ModoDePresenca::conversa);
    EXPECT_TRUE(c.fixada);
    EXPECT_TRUE(c.direita);
    EXPECT_TRUE(c.baloesDeAlerta);
    EXPECT_EQ(c.intervaloAlertasMinutos, 30);
    // Compared as text, so the order of the keys is part of what is checked.
    EXPECT_EQ(json::texto(c.toJson()),
              uR"({"modo":"conversa","fixada":true,"direita":true,"baloes":true,"intervalo":30})"_s);
}

TEST_F(PresencaDaSinapse, StoredValuesReadByTheirRules) {
    const struct {
        const char* caso;
        QString texto;
        // Empty braces stand for all the defaults, and the other cases name just the fields that
        // differ from them.
        ConfiguracaoDePresenca esperada;
    } casos[] = {
        {"an interval outside the five reads as 30", uR"({"intervalo":45})"_s, {}},
        {"a fractional interval is not one of them", uR"({"intervalo":15.5})"_s, {}},
        {"a null flag is on", uR"({"baloes":null,"fixada":null})"_s, {}},
        {"only false switches a flag off",
         uR"({"baloes":false,"fixada":0,"direita":false})"_s,
         {.direita = false, .baloesDeAlerta = false}},
        {"the desktop mode and an allowed interval",
         uR"({"modo":"sistema","intervalo":120})"_s,
         {.modo = ModoDePresenca::sistema, .intervaloAlertasMinutos = 120}},
        {"an unknown mode reads as the conversation", uR"({"modo":"Sistema"})"_s, {}},
        {"not an object", u"[1,2]"_s, {}},
        {"not JSON", u"{modo"_s, {}},
    };
    int i = 0;
    for (const auto& c : casos) {
        // Each case gets its own companion id, because a key once loaded would go on answering
        // with the first case's value.
        const QString s = u"s"_s + QString::number(i++);
        guardar(u"conta"_s, s, c.texto);
        aguardar(presenca().carregar(u"conta"_s, s));
        EXPECT_EQ(presenca().ler(u"conta"_s, s), c.esperada) << c.caso;
    }
}

TEST_F(PresencaDaSinapse, IdsWithSeparatorsGiveDistinctKeys) {
    // A colon inside an id is percent-encoded, so a bare one is a separator only. Joined plainly,
    // the pairs a:b, c and a, b:c would both end in a:b:c and share one setting.
    EXPECT_EQ(PresencaDasSinapses::chave(u"a:b"_s, u"c"_s), u"sinapse-presenca:a%3Ab:c"_s);
    EXPECT_EQ(PresencaDasSinapses::chave(u"a"_s, u"b:c"_s), u"sinapse-presenca:a:b%3Ac"_s);
    EXPECT_EQ(PresencaDasSinapses::chave(u"a/b"_s, u"ç"_s), u"sinapse-presenca:a%2Fb:%C3%A7"_s);
    EXPECT_NE(PresencaDasSinapses::chave(u"a:b"_s, u"c"_s), PresencaDasSinapses::chave(u"a"_s, u"b:c"_s));

    aguardar(presenca().definir(u"a:b"_s, u"c"_s, {.modo = ModoDePresenca::sistema}));
    EXPECT_EQ(presenca().ler(u"a:b"_s, u"c"_s).modo, ModoDePresenca::sistema);
    EXPECT_EQ(presenca().ler(u"a"_s, u"b:c"_s).modo, ModoDePresenca::conversa);
}

TEST_F(PresencaDaSinapse, OneLoadPerKeyAndASettingMadeFirstWins) {
    guardar(u"conta"_s, u"s1"_s, uR"({"modo":"app"})"_s);
    // Counts the signals: the first load gives one, and asking again for the same key adds none.
    QSignalSpy mudou(&presenca(), &PresencaDasSinapses::mudou);
    aguardar(presenca().carregar(u"conta"_s, u"s1"_s));
    EXPECT_EQ(presenca().ler(u"conta"_s, u"s1"_s).modo, ModoDePresenca::app);
    EXPECT_EQ(mudou.size(), 1);
    // The key is in memory for good: a later change of the store is not read again.
    guardar(u"conta"_s, u"s1"_s, uR"({"modo":"sistema"})"_s);
    aguardar(presenca().carregar(u"conta"_s, u"s1"_s));
    EXPECT_EQ(presenca().ler(u"conta"_s, u"s1"_s).modo, ModoDePresenca::app);
    EXPECT_EQ(mudou.size(), 1);

    // A setting made before the load leaves the stored one unread.
    guardar(u"conta"_s, u"s2"_s, uR"({"modo":"app","baloes":false})"_s);
    aguardar(presenca().definir(u"conta"_s, u"s2"_s, {.modo = ModoDePresenca::sistema}));
    aguardar(presenca().carregar(u"conta"_s, u"s2"_s));
    // The stored record had the alert balloons off. Finding them on shows that the earlier setting
    // replaces the record whole instead of being merged with it.
    EXPECT_EQ(presenca().ler(u"conta"_s, u"s2"_s), ConfiguracaoDePresenca{.modo = ModoDePresenca::sistema});
    EXPECT_EQ(loja->lerTexto(PresencaDasSinapses::chave(u"conta"_s, u"s2"_s)),
              uR"({"modo":"sistema","fixada":true,"direita":true,"baloes":true,"intervalo":30})"_s);

    // No ids, nothing loaded or saved.
    aguardar(presenca().definir({}, u"s3"_s, {.modo = ModoDePresenca::app}));
    aguardar(presenca().carregar(u"conta"_s, {}));
    // An empty account id makes definir() do nothing, so the mode is still the default and the
    // store has no such key.
    EXPECT_EQ(presenca().ler({}, u"s3"_s).modo, ModoDePresenca::conversa);
    EXPECT_FALSE(loja->contem(PresencaDasSinapses::chave({}, u"s3"_s)));
}

TEST_F(PresencaDaSinapse, AListenerThatAsksAgainDuringTheLoadIsAnswered) {
    guardar(u"conta"_s, u"s1"_s, uR"({"modo":"sistema"})"_s);
    // Stays empty if the signal never comes, which the last check would then report.
    std::optional<ModoDePresenca> visto;
    // Declared after visto, so it is destroyed first and ends the connection before the captured
    // variable goes.
    QObject contexto;
    // The listener waits for a load of the same key from inside the signal of the first one. The
    // inner call must be able to finish without waiting for the outer, which cannot go on until
    // this listener returns.
    QObject::connect(&presenca(), &PresencaDasSinapses::mudou, &contexto, [&] {
        // What the desktop's re-derivation does on every change.
        aguardar(presenca().carregar(u"conta"_s, u"s1"_s));
        visto = presenca().ler(u"conta"_s, u"s1"_s).modo;
    });
    aguardar(presenca().carregar(u"conta"_s, u"s1"_s));
    EXPECT_EQ(visto, ModoDePresenca::sistema);
}

TEST_F(PresencaDaSinapse, ACopyReplacesWhatItIsGivenAndKeepsTheSide) {
    const ConfiguracaoDePresenca base{.direita = false, .intervaloAlertasMinutos = 60};
    const ConfiguracaoDePresenca c = base.copyWith({.modo = ModoDePresenca::app, .baloesDeAlerta = false});
    // The side and the 60 minutes come from the base, the mode and the balloons from the change,
    // and the second value is the default that neither of them names.
    EXPECT_EQ(c, (ConfiguracaoDePresenca{ModoDePresenca::app, true, false, false, 60}));
}

TEST(OlharDaSinapse, TheEyesFollowThePointerUpTo180PointsAway) {
    const QRectF corpo(100, 100, 40, 40); // centre (120, 120)
    const double infinito = std::numeric_limits<double>::infinity();
    const struct {
        const char* caso;
        QPointF ponto;
        QRectF corpo;
        // Each axis is the distance from the centre divided by 180 and held within -1 and 1: 210 -
        // 120 = 90 gives 0.5, and -240 - 120 = -360 gives -2, held at -1.
        QPointF esperado;
    } casos[] = {
        {"at the centre", {120, 120}, corpo, {0, 0}},
        {"360 to the left", {-240, 120}, corpo, {-1, 0}},
        {"90 right and 180 down", {210, 300}, corpo, {0.5, 1}},
        {"far beyond clamps", {5000, -5000}, corpo, {1, -1}},
        {"a body not laid out", {500, 500}, QRectF(0, 0, 0, 0), {0, 0}},
        {"an inverted body", {500, 500}, QRectF(QPointF(10, 10), QPointF(0, 0)), {0, 0}},
        {"a point that is not a number", {std::nan(""), 0}, corpo, {0, 0}},
        {"an infinite point", {0, infinito}, corpo, {0, 0}},
    };
    for (const auto& c : casos) {
        const QPointF r = presenca::olharParaCursorDaSinapse(c.ponto, c.corpo);
        EXPECT_DOUBLE_EQ(r.x(), c.esperado.x()) << c.caso;
        EXPECT_DOUBLE_EQ(r.y(), c.esperado.y()) << c.caso;
    }
}

TEST(OlharDaSinapse, TheDesktopGazeAnswersOnlyWhenTheCursorMoved) {
    OlharGlobalDaSinapse olhar;
    // The cursor is in screen coordinates and the body in those of its window, so the window's
    // origin is subtracted: 1000 - 900 - 84 = 16 and 500 - 400 - 88 = 12, each then divided by
    // 180.
    QPointF cursor(1000, 500);
    const auto corpo = [] { return QRectF(36, 40, 96, 96); }; // centre (84, 88)
    const auto janela = [] { return QPointF(900, 400); };
    const auto fonte = [&cursor] { return cursor; };
    EXPECT_EQ(olhar.observar(corpo, fonte, janela, false), QPointF(16.0 / 180, 12.0 / 180));
    EXPECT_EQ(olhar.observar(corpo, fonte, janela, false), std::nullopt); // still: no redraw
    cursor = QPointF(1000 + 180, 500);
    // A frozen call must not record the new position as seen, or the next call, with the cursor at
    // the same place, would answer nothing.
    EXPECT_EQ(olhar.observar(corpo, fonte, janela, true), std::nullopt); // frozen
    const std::optional<QPointF> r = olhar.observar(corpo, fonte, janela, false);
    ASSERT_TRUE(r);
    // 1180 - 900 - 84 = 196 is more than 180, so the value is held at 1.
    EXPECT_DOUBLE_EQ(r->x(), 1.0);
}

} // namespace
