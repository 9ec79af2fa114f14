#include "sinapses/vigia_do_humor.h"

#include "apoio/sinapses_de_teste.h"
#include "core/base/relogio.h"
#include "core/eventos_lumora/eventos_lumora.h"

#include <QDateTime>
#include <QPointer>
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
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste& sinapses = apoio::sinapsesDoPrograma();

    // Each case starts on a fresh state: the engines go with the state they were made on.
    void SetUp() override {
        sinapses.refazer();
        relogio::RelogioManual::instalar(as(12));
    }
    void TearDown() override {
        sinapses.refazer();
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
    VigiaDoHumor& v = VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s1"_s));
    EXPECT_EQ(v.humor(), H::acenando);
    EXPECT_EQ(&VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s1"_s)),
              &v); // one engine per companion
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
        sinapses.refazer();
        VigiaDoHumor& v = VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s"_s));
        avancar(5'000); // past the wave
        v.usuarioDigitando(c.pessoaDigitando);
        // Only the inputs that matter for each case are set; the generation's end is not
        // part of these (it starts a reaction of its own).
        v.atualizar(c.entradas);
        EXPECT_EQ(v.humor(), c.esperado) << c.caso;
    }
}

TEST_F(Humor, ReactionsLastTheirTimeAndAWorriedOneOutranksWork) {
    VigiaDoHumor& v = VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s1"_s));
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
    VigiaDoHumor& v = VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s1"_s));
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
    sinapses.refazer();
    relogio::RelogioManual::desinstalar();
    relogio::RelogioManual::instalar(as(23, 30));
    VigiaDoHumor& noite = VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s2"_s));
    avancar(3'000);
    noite.atualizar();
    EXPECT_EQ(noite.humor(), H::bocejando);
    VigiaDoHumor& pausada = VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s3"_s, u"pausada"_s));
    pausada.usuarioDigitando(true);
    EXPECT_EQ(pausada.humor(), H::descansando);

    // A deleted companion's engine is dropped: the next one starts waving again.
    VigiaDoHumor::soltar(sinapses.estado(), u"s2"_s);
    EXPECT_EQ(VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s2"_s)).humor(), H::acenando);
}

// A companion with its own conversation, watched the way the program watches it: the
// central state's answers come from `programa`, its changes and events are sent by hand.
class HumorObservado : public Humor {
protected:
    void SetUp() override {
        Humor::SetUp();
        sinapses.refazer();
        sinapses.estado().registrarParaTeste(sinapse(u"s1"_s), u"sinapse-s1"_s);
        observar();
    }
    // The sources on the state of now, and the companion's engine on it.
    void observar() {
        FontesDoHumor& f = sinapses.estado().humores().fontes;
        f.ultimaDoUsuario = [this](const QString& c) {
            return c == aberta ? ultima : std::optional<FontesDoHumor::MensagemDoUsuario>();
        };
        f.gerando = [this](const QString& c) { return c == aberta && gerando; };
        f.transmitindo = [this](const QString& c) { return c == aberta && transmitindo; };
        f.rotinaRodando = [this](const QString& s) { return s == u"s1" && rotina; };
        f.conversaDaTarefa = [](const QString& filha) {
            return filha == u"tarefa-filha" ? u"sinapse-s1"_s : QString();
        };
        f.ouvirEstado = [this](QObject* contexto, std::function<void()> aoMudar) {
            QObject::connect(&estadoCentral, &AvisosDasSinapses::mudou, contexto, std::move(aoMudar));
        };
        f.ouvirEventos = [this](QObject* contexto, std::function<void(const EventoLumora&)> aoEvento) {
            eventos.ouvintes.append({contexto, std::move(aoEvento)});
        };
        v = &VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s1"_s));
    }
    // The event bus's listeners, each while its context lives.
    struct EventosDeTeste {
        void emitir(TipoEventoLumora tipo, QString conversa = u"sinapse-s1"_s) {
            EventoLumora e;
            e.tipo = tipo;
            e.conversaId = std::move(conversa);
            for (const auto& [contexto, fn] : std::as_const(ouvintes))
                if (contexto) fn(e);
        }
        QList<std::pair<QPointer<QObject>, std::function<void(const EventoLumora&)>>> ouvintes;
    };
    void mudarEstado() { Q_EMIT estadoCentral.mudou(); }
    void dizer(const QString& id, const QString& texto, qint64 haMs = 0) {
        ultima = FontesDoHumor::MensagemDoUsuario{id, texto, relogio::agoraMs() - haMs};
        mudarEstado();
    }

    QString aberta = u"sinapse-s1"_s;
    std::optional<FontesDoHumor::MensagemDoUsuario> ultima;
    bool gerando = false, transmitindo = false, rotina = false;
    AvisosDasSinapses estadoCentral;
    EventosDeTeste eventos;
    QObject tela;
    VigiaDoHumor* v = nullptr;
};

TEST_F(HumorObservado, WatchedItWavesThenWakesByItsOwnTimerAndOneTimerIsPending) {
    int avisos = 0;
    v->ouvir(&tela, [&avisos] { ++avisos; });
    EXPECT_TRUE(v->acordado());
    EXPECT_EQ(v->humor(), H::acenando);
    EXPECT_EQ(v->proximaVerificacaoMs(), relogio::agoraMs() + 2'000);
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 1);
    avancar(2'000);
    EXPECT_EQ(v->humor(), H::neutro);
    EXPECT_EQ(avisos, 1);
    // Nothing else happens: the idle limit is the next moment it changes by itself.
    EXPECT_EQ(v->proximaVerificacaoMs(), as(12) + 300'000);
    avancar(298'000);
    EXPECT_EQ(v->humor(), H::dormindo);
    EXPECT_EQ(avisos, 2);
    // Asleep during the day: the next moment is 23:00, when yawning would start.
    EXPECT_EQ(v->proximaVerificacaoMs(), as(23));
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 1);

    // The last listener leaving cancels the timer; a new one reads the state at once.
    v->deixarDeOuvir(QMetaObject::Connection());
    EXPECT_TRUE(v->acordado()); // an empty connection names no listener
    {
        QObject outra;
        v->ouvir(&outra, [] {});
        gerando = true;
        mudarEstado();
        EXPECT_EQ(v->humor(), H::pensando);
    }
    EXPECT_TRUE(v->acordado()); // `tela` still listens
    const QMetaObject::Connection c = v->ouvir(&tela, [] {});
    v->deixarDeOuvir(c);
    EXPECT_TRUE(v->acordado());
    v->dispose();
    EXPECT_FALSE(v->acordado());
    EXPECT_EQ(v->proximaVerificacaoMs(), std::nullopt);
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 0);
    gerando = false;
    mudarEstado(); // asleep: not listening any more
    EXPECT_EQ(v->humor(), H::pensando);
    v->ouvir(&tela, [] {});
    EXPECT_EQ(v->humor(), H::feliz); // the state read at wake-up ends the generation
}

TEST_F(HumorObservado, AtNightAWakingEngineYawnsUntilSixAndTheTimerAimsAtTheBoundary) {
    relogio::RelogioManual::desinstalar();
    relogio::RelogioManual::instalar(as(22, 59));
    VigiaDoHumor::soltar(sinapses.estado(), u"s1"_s);
    v = &VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s1"_s));
    v->ouvir(&tela, [] {});
    avancar(2'000);
    EXPECT_EQ(v->humor(), H::neutro);
    EXPECT_EQ(v->proximaVerificacaoMs(), as(23));
    avancar(58'000);
    EXPECT_EQ(v->humor(), H::bocejando);
}

TEST_F(HumorObservado, EventsOfItsConversationAndItsTasksMoveTheMood) {
    v->ouvir(&tela, [] {});
    avancar(2'000);
    using T = TipoEventoLumora;
    eventos.emitir(T::promptEnviado);
    EXPECT_EQ(v->humor(), H::pensando);
    eventos.emitir(T::antesFerramenta, u"tarefa-filha"_s); // a task working for it counts
    EXPECT_EQ(v->humor(), H::concentrado);
    eventos.emitir(T::depoisFerramenta);
    eventos.emitir(T::depoisFerramenta);
    EXPECT_EQ(v->ferramentas(), 0); // never below zero
    EXPECT_EQ(v->humor(), H::pensando);

    // A failed tool worries it for 6 s even while tools and generation go on.
    eventos.emitir(T::antesFerramenta);
    eventos.emitir(T::antesFerramenta);
    eventos.emitir(T::falhaFerramenta);
    EXPECT_EQ(v->humor(), H::preocupado);
    avancar(5'999);
    EXPECT_EQ(v->humor(), H::preocupado);
    avancar(1);
    EXPECT_EQ(v->humor(), H::concentrado);

    // Other conversations, and events with no conversation, change nothing.
    eventos.emitir(T::tarefaFalhou, u"outra"_s);
    eventos.emitir(T::tarefaFalhou, QString());
    EXPECT_EQ(v->humor(), H::concentrado);
    EXPECT_EQ(v->ferramentas(), 1);

    // A finished task celebrates for 4 s, unless something above the reaction applies.
    eventos.emitir(T::tarefaConcluida);
    EXPECT_EQ(v->ferramentas(), 0);
    EXPECT_EQ(v->humor(), H::comemorando);
    rotina = true;
    mudarEstado();
    EXPECT_EQ(v->humor(), H::relogio);
    rotina = false;
    mudarEstado();
    EXPECT_EQ(v->humor(), H::comemorando);
    avancar(4'000);
    EXPECT_EQ(v->humor(), H::neutro);

    // Paused, it rests whatever happens; the events still count underneath.
    sinapses.estado().registrarParaTeste(sinapse(u"s1"_s, u"pausada"_s), u"sinapse-s1"_s);
    mudarEstado();
    eventos.emitir(T::antesFerramenta);
    EXPECT_EQ(v->humor(), H::descansando);
    EXPECT_EQ(v->ferramentas(), 1);
}

TEST_F(HumorObservado, ACompanionWithoutItsConversationIgnoresEvents) {
    sinapses.refazer();
    sinapses.estado().registrarParaTeste(sinapse(u"s1"_s));
    observar();
    v->ouvir(&tela, [] {});
    avancar(2'000);
    eventos.emitir(TipoEventoLumora::antesFerramenta, SinapsesEstado::idDaConversa(sinapse(u"s1"_s)));
    EXPECT_EQ(v->ferramentas(), 0);
    EXPECT_EQ(v->humor(), H::neutro);
}

TEST_F(HumorObservado, TheToneOfTheLastMessageIsReadOnceAndOnlyWhenRecent) {
    v->ouvir(&tela, [] {});
    avancar(2'000);
    const struct {
        const char* texto;
        H humor;
        qint64 duracao;
    } tons[] = {
        {"obrigado kkkk", H::rindo, 3'000}, // laughing is tried before thanks
        {"Valeu!", H::feliz, 3'000},        {"HAHAHA", H::rindo, 3'000},
        {"ありがとう", H::feliz, 3'000},    {"Eita, que isso", H::surpreso, 3'000},
        {"kk", H::curioso, 3'000}, // two k are no laugh
        {"obrigadão", H::curioso, 3'000},   {"hoje foi um dia difícil", H::acolhedor, 15'000},
    };
    int n = 0;
    for (const auto& t : tons) {
        dizer(u"m"_s + QString::number(n++), QString::fromUtf8(t.texto));
        EXPECT_EQ(v->humor(), t.humor) << t.texto;
        avancar(t.duracao - 1);
        EXPECT_EQ(v->humor(), t.humor) << t.texto;
        avancar(1);
        EXPECT_EQ(v->humor(), H::neutro) << t.texto;
    }

    // Sad: the answer then streams warmly instead of happily.
    dizer(u"triste"_s, u"Estou triste"_s);
    EXPECT_EQ(v->humor(), H::acolhedor);
    gerando = transmitindo = true;
    mudarEstado();
    EXPECT_EQ(v->humor(), H::acolhedor);
    gerando = transmitindo = false;
    mudarEstado();
    avancar(15'000);

    // The same message is never read twice; one older than 180 s is remembered, not read.
    dizer(u"triste"_s, u"Estou triste"_s);
    EXPECT_EQ(v->humor(), H::neutro);
    dizer(u"velha"_s, u"wow"_s, 180'000);
    EXPECT_EQ(v->humor(), H::neutro);
    dizer(u"velha"_s, u"wow"_s, 0);
    EXPECT_EQ(v->humor(), H::neutro);
    // Nor is a message of a conversation that is not open.
    aberta = u"outra"_s;
    dizer(u"nova"_s, u"wow"_s);
    EXPECT_EQ(v->humor(), H::neutro);
    // Directly, only the companion's own conversation counts.
    v->mensagemDoUsuario(u"wow"_s, u"outra"_s);
    EXPECT_EQ(v->humor(), H::neutro);
    v->mensagemDoUsuario(u"wow"_s, u"sinapse-s1"_s);
    EXPECT_EQ(v->humor(), H::surpreso);
}

// An engine reads the companions' state it was made on: each state has its own engine for a
// companion, following that state's conversation and sources, and the engines go with their
// state when it is made again.
TEST_F(Humor, EachStateHasItsOwnEnginesAndTheyGoWithIt) {
    apoio::SinapsesDeTeste outra;
    outra.estado().registrarParaTeste(sinapse(u"s1"_s), u"conversa-de-la"_s);
    sinapses.estado().registrarParaTeste(sinapse(u"s1"_s), u"conversa-daqui"_s);
    const QPointer<VigiaDoHumor> daqui = &VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s1"_s));
    const QPointer<VigiaDoHumor> dela = &VigiaDoHumor::compartilhado(outra.estado(), sinapse(u"s1"_s));
    ASSERT_TRUE(daqui && dela);
    EXPECT_NE(daqui.data(), dela.data());
    EXPECT_EQ(&VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s1"_s)), daqui.data());
    EXPECT_EQ(&VigiaDoHumor::compartilhado(outra.estado(), sinapse(u"s1"_s)), dela.data());
    dela->mensagemDoUsuario(u"wow"_s, u"conversa-daqui"_s);
    EXPECT_EQ(dela->humor(), H::acenando) << "the first state's conversation is not its companion's here";
    dela->mensagemDoUsuario(u"wow"_s, u"conversa-de-la"_s);
    EXPECT_EQ(dela->humor(), H::surpreso);
    EXPECT_EQ(daqui->humor(), H::acenando);

    // Sources installed on one state are that state's engines' alone.
    bool gerandoDela = true;
    outra.estado().humores().fontes.gerando = [&gerandoDela](const QString& c) {
        return c == u"conversa-de-la" && gerandoDela;
    };
    avancar(5'000); // past the wave and the reaction
    QObject tela;
    dela->ouvir(&tela, [] {});
    daqui->ouvir(&tela, [] {});
    EXPECT_EQ(dela->humor(), H::pensando);
    EXPECT_EQ(daqui->humor(), H::neutro);

    // Dropping the companion on one state leaves the other's engine alone.
    VigiaDoHumor::soltar(sinapses.estado(), u"s1"_s);
    EXPECT_TRUE(daqui.isNull());
    EXPECT_FALSE(dela.isNull());
    const QPointer<VigiaDoHumor> novo = &VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s1"_s));
    EXPECT_EQ(novo->humor(), H::acenando);

    // A state made again starts with no engine and no source.
    outra.refazer();
    EXPECT_TRUE(dela.isNull());
    VigiaDoHumor& outraVez = VigiaDoHumor::compartilhado(outra.estado(), sinapse(u"s1"_s));
    EXPECT_FALSE(outra.estado().humores().fontes.gerando);
    EXPECT_EQ(outraVez.humor(), H::acenando);
    EXPECT_FALSE(novo.isNull());
}

TEST_F(Humor, PettingTurnsShyWinkingAndLaughingInTurn) {
    VigiaDoHumor& v = VigiaDoHumor::compartilhado(sinapses.estado(), sinapse(u"s1"_s));
    for (H esperado : {H::timido, H::piscando, H::rindo, H::timido}) {
        v.carinho();
        EXPECT_EQ(v.humor(), esperado);
        avancar(3'999);
        EXPECT_EQ((v.atualizar(), v.humor()), esperado);
        avancar(1);
    }
}

} // namespace
