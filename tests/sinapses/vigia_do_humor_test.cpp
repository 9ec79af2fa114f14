#include "sinapses/vigia_do_humor.h"

#include "core/base/relogio.h"

#include <QDateTime>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using H = HumorDaSinapse;

// A local instant at the given hour, so the yawning rule does not depend on the machine's zone.
qint64 as(int hora, int minuto = 0) {
    return QDateTime(QDate(2026, 3, 10), QTime(hora, minuto), Qt::LocalTime).toMSecsSinceEpoch();
}

class Humor : public ::testing::Test {
protected:
    void SetUp() override {
        VigiaDoHumor::reiniciarParaTeste();
        relogio::RelogioManual::instalar(as(12));
    }
    void TearDown() override {
        VigiaDoHumor::reiniciarParaTeste();
        relogio::RelogioManual::desinstalar();
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    static Zerudad sinapse(const QString& id, const QString& estado = u"ativa"_s) {
        Zerudad s;
        s.id = id;
        s.estado = estado;
        return s;
    }
};

TEST(NomesDoHumor, OrderIsFixedAndNamesRoundTrip) {
    EXPECT_EQ(int(H::neutro), 0);
    EXPECT_EQ(int(H::acenando), 7);
    EXPECT_EQ(int(H::curioso), 14);
    EXPECT_EQ(int(H::bocejando), 22);
    for (int i = 0; i <= int(H::bocejando); ++i) {
        const QString nome = humor_da_sinapse::nome(H(i));
        EXPECT_EQ(humor_da_sinapse::deNome(nome), H(i)) << nome.toStdString();
    }
    EXPECT_EQ(humor_da_sinapse::nome(H::preocupado), u"preocupado"_s);
    EXPECT_FALSE(humor_da_sinapse::deNome(u"Feliz"_s));
}

TEST_F(Humor, ANewEngineWavesThenTheTypingPersonMakesItCurious) {
    VigiaDoHumor& v = VigiaDoHumor::compartilhado(sinapse(u"s1"_s));
    EXPECT_EQ(v.humor(), H::acenando);
    EXPECT_EQ(&VigiaDoHumor::compartilhado(sinapse(u"s1"_s)), &v); // one engine per companion
    QSignalSpy mudou(&v, &VigiaDoHumor::mudou);

    // Typing outranks the welcome wave.
    v.usuarioDigitando(true);
    EXPECT_EQ(v.humor(), H::curioso);
    EXPECT_EQ(mudou.size(), 1);
    v.usuarioDigitando(true); // nothing new: nobody is told
    EXPECT_EQ(mudou.size(), 1);

    // The wave lasted 2 s; once the person stops, the companion is simply awake.
    avancar(2'500);
    v.usuarioDigitando(false);
    EXPECT_EQ(v.humor(), H::neutro);
    EXPECT_EQ(mudou.size(), 2);
}

TEST_F(Humor, RulesTakeTheFirstThatApplies) {
    const struct {
        const char* caso;
        VigiaDoHumor::Entradas entradas;
        bool pessoaDigitando;
        H esperado;
    } casos[] = {
        {"paused beats everything", {true, true, true, true, true}, true, H::descansando},
        {"a pending request beats work", {true, false, true, true, std::nullopt}, true, H::alerta},
        {"generating without text is thinking", {true, false, true, false, std::nullopt}, true, H::pensando},
        {"streaming text is happy", {true, true, true, false, std::nullopt}, true, H::feliz},
        {"a routine beats the person typing", {false, false, true, false, std::nullopt}, true, H::relogio},
        {"the person typing", {false, false, false, false, std::nullopt}, true, H::curioso},
        {"nothing: awake", {false, false, false, false, std::nullopt}, false, H::neutro},
    };
    for (const auto& c : casos) {
        VigiaDoHumor::reiniciarParaTeste();
        VigiaDoHumor& v = VigiaDoHumor::compartilhado(sinapse(u"s"_s));
        avancar(5'000); // past the wave
        v.usuarioDigitando(c.pessoaDigitando);
        // Only the inputs that matter for each case are set; the generation's end is not
        // part of these (it starts a reaction of its own).
        v.atualizar(c.entradas);
        EXPECT_EQ(v.humor(), c.esperado) << c.caso;
    }
}

TEST_F(Humor, ReactionsLastTheirTimeAndAWorriedOneOutranksWork) {
    VigiaDoHumor& v = VigiaDoHumor::compartilhado(sinapse(u"s1"_s));
    avancar(3'000);
    v.atualizar({.gerando = true});
    EXPECT_EQ(v.humor(), H::pensando);
    v.reagir(H::preocupado, 6'000);
    EXPECT_EQ(v.humor(), H::preocupado);
    avancar(6'000);
    v.atualizar();
    EXPECT_EQ(v.humor(), H::pensando);

    // A generation that ends is a happy reaction for 4 s.
    v.atualizar({.gerando = false});
    EXPECT_EQ(v.humor(), H::feliz);
    avancar(3'999);
    v.atualizar();
    EXPECT_EQ(v.humor(), H::feliz);
    avancar(1);
    v.atualizar();
    EXPECT_EQ(v.humor(), H::neutro);
}

TEST_F(Humor, IdleItSleepsAtNightItYawnsAndTypingWakesIt) {
    VigiaDoHumor& v = VigiaDoHumor::compartilhado(sinapse(u"s1"_s));
    avancar(299'999);
    v.atualizar();
    EXPECT_EQ(v.humor(), H::neutro);
    avancar(1);
    v.atualizar();
    EXPECT_EQ(v.humor(), H::dormindo);
    // The person typing counts as activity: awake again once the typing stops.
    v.usuarioDigitando(true);
    v.usuarioDigitando(false);
    EXPECT_EQ(v.humor(), H::neutro);
    EXPECT_EQ(v.ultimaAtividadeMs(), relogio::agoraMs());

    // Late at night, awake means yawning; a paused companion rests.
    VigiaDoHumor::reiniciarParaTeste();
    relogio::RelogioManual::desinstalar();
    relogio::RelogioManual::instalar(as(23, 30));
    VigiaDoHumor& noite = VigiaDoHumor::compartilhado(sinapse(u"s2"_s));
    avancar(3'000);
    noite.atualizar();
    EXPECT_EQ(noite.humor(), H::bocejando);
    VigiaDoHumor& pausada = VigiaDoHumor::compartilhado(sinapse(u"s3"_s, u"pausada"_s));
    pausada.usuarioDigitando(true);
    EXPECT_EQ(pausada.humor(), H::descansando);

    // A deleted companion's engine is dropped: the next one starts waving again.
    VigiaDoHumor::soltar(u"s2"_s);
    EXPECT_EQ(VigiaDoHumor::compartilhado(sinapse(u"s2"_s)).humor(), H::acenando);
}

} // namespace
