// A companion's alerts: which offers show (once, fresh evidence, one per interval), what the
// stored record keeps across restarts (512 seen ones and the watermark), offers that run one
// after the other, and the delivery of an opened alert into the companion's conversation.

#include "apoio/banco_de_teste.h"
#include "core/app_state/servicos.h"
#include "sinapses/alertas.h"

#include "apoio/sinapses_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/registros/models.h"
#include "data/db.h"
#include "data/store.h"
#include "sinapses/sinapses_estado.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

constexpr qint64 kHoraMs = 3'600'000;
constexpr qint64 kMinutoMs = 60'000;

// Plays offers against a clock that moves when a case moves it and against the process's store.
// The signed-in account and the options are plain fields that offers read through functions, so a
// case can change them while an offer waits.
class AlertasDaSinapseTest : public ::testing::Test {
protected:
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste& sinapses = apoio::sinapsesDoPrograma();

    void SetUp() override {
        relogio::RelogioManual::instalar(1'767'225'600'000);
        apoio::abrirStoreDeTeste();
        _alertas = std::make_unique<AlertasDaSinapse>(&servicos::store().preferencias());
    }
    void TearDown() override {
        _alertas.reset();
        relogio::RelogioManual::desinstalar();
    }
    AlertasDaSinapse& alertas() { return *_alertas; }
    // Fresh alerts on the same store, as in the next run.
    void refazer() { _alertas = std::make_unique<AlertasDaSinapse>(&servicos::store().preferencias()); }
    // haUs is the age in microseconds; a negative one dates the evidence in the future. The time
    // comes from the manual clock, so calling this again after avancar with the same key gives the
    // same id with a later time.
    static AlertaDaSinapse alerta(const QString& chave, qint64 haUs = 0, QString texto = u"Você esqueceu"_s) {
        return {u"conta"_s,
                u"s1"_s,
                chave,
                std::move(texto),
                relogio::agoraUs() - haUs,
                TipoDeAlertaDaSinapse::lembrete};
    }
    bool oferecer(const AlertaDaSinapse& a) {
        return aguardar(alertas().oferecer(
            a, [this] { return conta; }, [this] { return opcoes; }));
    }
    // Reads the record as stored, not what the alerts object remembers. With nothing stored it is
    // an empty object, so contains("vistos") is false.
    Json registro() const {
        return json::ler(servicos::store()
                             .preferencias()
                             .lerTexto(AlertasDaSinapse::_chave(u"conta"_s, u"s1"_s))
                             .value_or(u"{}"_s));
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }

    QString conta = u"conta"_s;
    OpcoesDosAlertas opcoes;
    std::unique_ptr<AlertasDaSinapse> _alertas;
};

TEST_F(AlertasDaSinapseTest, TheIdIsTheEvidenceNotTheTextOrTheTime) {
    const AlertaDaSinapse a = alerta(u"atividade:1"_s);
    // Account, companion and evidence key, joined by zero bytes; the id is the hex form of their
    // SHA-256.
    const QByteArray bytes = QByteArray("conta") + '\0' + "s1" + '\0' + "atividade:1";
    EXPECT_EQ(a.id(),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    AlertaDaSinapse outro = a;
    outro.texto = u"outro texto"_s;
    outro.quandoUs -= 1'000'000;
    EXPECT_EQ(outro.id(), a.id());
    EXPECT_EQ(a.mensagemId(), u"sinapse-alerta-"_s + a.id());
    // The separator keeps ids apart that plain concatenation would join.
    EXPECT_NE((AlertaDaSinapse{u"a"_s, u"bc"_s, u"k"_s}.id()),
              (AlertaDaSinapse{u"ab"_s, u"c"_s, u"k"_s}.id()));
    EXPECT_NE(AlertasDaSinapse::_chave(u"a"_s, u"bc"_s), AlertasDaSinapse::_chave(u"ab"_s, u"c"_s));
    EXPECT_TRUE(AlertasDaSinapse::_chave(u"conta"_s, u"s1"_s).startsWith(u"sinapses-alertas-v1:"_s));
    EXPECT_EQ(AlertaDaSinapse::nomeDoTipo(TipoDeAlertaDaSinapse::recomendacao), u"recomendacao"_s);
    // The minutes are held between 5 and 1440: 1 becomes 5, and 5000 becomes 1440, one day.
    EXPECT_EQ((OpcoesDosAlertas{true, 1}.intervaloMs()), 5 * kMinutoMs);
    EXPECT_EQ((OpcoesDosAlertas{true, 5000}.intervaloMs()), 1440 * kMinutoMs);
}

TEST_F(AlertasDaSinapseTest, OnlyFreshNonBlankEvidenceOfTheSignedInAccountShows) {
    // Past the first row, each row spoils a single condition of an offer that would otherwise
    // show, so a refusal can be put down to that condition.
    const struct {
        const char* caso;
        qint64 haUs;
        QString texto;
        QString contaAtual;
        bool ativo;
        bool mostra;
    } casos[] = {
        {"exactly 48 hours old", AlertasDaSinapse::kIdadeMaximaUs, u"x"_s, u"conta"_s, true, true},
        {"one microsecond older", AlertasDaSinapse::kIdadeMaximaUs + 1, u"x"_s, u"conta"_s, true, false},
        {"in the future", -1, u"x"_s, u"conta"_s, true, false},
        {"a blank text", 0, u" \n\t"_s, u"conta"_s, true, false},
        {"another account signed in", 0, u"x"_s, u"outra"_s, true, false},
        {"signed out", 0, u"x"_s, QString(), true, false},
        {"balloons off", 0, u"x"_s, u"conta"_s, false, false},
    };
    int i = 0;
    for (const auto& c : casos) {
        refazer();
        // The first row shows, which stores the time of the last alert. Without clearing the
        // record, the interval would refuse the later rows and they would prove nothing about
        // their own condition. For the same reason i gives each row a key not seen before.
        apoio::preferir(AlertasDaSinapse::_chave(u"conta"_s, u"s1"_s), std::nullopt);
        conta = c.contaAtual;
        opcoes.ativo = c.ativo;
        const AlertaDaSinapse a = alerta(u"atividade:"_s + QString::number(i++), c.haUs, c.texto);
        EXPECT_EQ(oferecer(a), c.mostra) << c.caso;
        EXPECT_EQ(alertas().atual(u"conta"_s, u"s1"_s).has_value(), c.mostra) << c.caso;
        // Nothing refused leaves a trace.
        EXPECT_EQ(registro().contains("vistos"), c.mostra) << c.caso;
    }
}

TEST_F(AlertasDaSinapseTest, OneAlertPerIntervalAndNeverTheSameTwice) {
    QSignalSpy mudou(&alertas(), &AlertasDaSinapse::mudou);
    const AlertaDaSinapse primeiro = alerta(u"atividade:1"_s);
    ASSERT_TRUE(oferecer(primeiro));
    EXPECT_EQ(mudou.size(), 1);
    const Json r = registro();
    // ultimo is when the last alert showed, in milliseconds. vistos maps an alert's id to the time
    // of its evidence, microseconds divided by 1000. antes, the watermark, stays 0 while nothing
    // was evicted.
    EXPECT_EQ(r["ultimo"], relogio::agoraMs());
    EXPECT_EQ(r["antes"], 0);
    EXPECT_EQ(r["vistos"][json::utf8(primeiro.id())], primeiro.quandoUs / 1000);

    // With the default options an offer is refused at 29 minutes and taken at 30, so reaching the
    // interval exactly is enough. Both offers use the same key: a refusal by the interval does not
    // mark it as seen.
    avancar(29 * kMinutoMs);
    EXPECT_FALSE(oferecer(alerta(u"atividade:2"_s)));
    EXPECT_EQ(alertas().atual(u"conta"_s, u"s1"_s)->id(), primeiro.id());
    avancar(kMinutoMs);
    const AlertaDaSinapse segundo = alerta(u"atividade:2"_s);
    EXPECT_TRUE(oferecer(segundo)); // the interval passed: it replaces the first
    EXPECT_EQ(alertas().atual(u"conta"_s, u"s1"_s)->id(), segundo.id());

    // Shown once is shown never again, even after a restart and the interval.
    avancar(kHoraMs);
    // An hour is past the interval and the new object has no memory of its own, so the refusal
    // comes from the stored vistos. What was visible is not stored, so nothing shows after the
    // restart.
    refazer();
    EXPECT_FALSE(oferecer(primeiro));
    EXPECT_FALSE(alertas().atual(u"conta"_s, u"s1"_s));
    // Another companion has its own interval and record.
    AlertaDaSinapse deOutra = alerta(u"atividade:1"_s);
    deOutra.sinapseId = u"s2"_s;
    EXPECT_TRUE(oferecer(deOutra));
}

TEST_F(AlertasDaSinapseTest, The513thSeenEvictsTheOldestAndRaisesTheWatermark) {
    // 512 seen ones, the oldest first in time but written last.
    Json vistos = Json::object();
    const qint64 agoraMs = relogio::agoraMs();
    // 1 to 511 gives 511 entries, and mais-velho makes 512, the most the record keeps. ultimo is
    // set two hours back so that the interval does not refuse the offer.
    for (int i = 1; i < 512; ++i)
        vistos[json::utf8(u"v"_s + QString::number(i))] = agoraMs - 10 * kHoraMs + i;
    vistos["mais-velho"] = agoraMs - 20 * kHoraMs;
    apoio::preferir(AlertasDaSinapse::_chave(u"conta"_s, u"s1"_s),
                    json::texto(Json{{"ultimo", agoraMs - 2 * kHoraMs}, {"antes", 0}, {"vistos", vistos}}));

    ASSERT_TRUE(oferecer(alerta(u"atividade:nova"_s)));
    const Json r = registro();
    // 512 and the new one make 513, so one goes. It is chosen by its time, 20 hours back against
    // about 10 for v1, and that time becomes antes, because the record can no longer tell that
    // this id was seen.
    EXPECT_EQ(r["vistos"].size(), 512u);
    EXPECT_FALSE(r["vistos"].contains("mais-velho"));
    EXPECT_TRUE(r["vistos"].contains("v1"));
    EXPECT_EQ(r["antes"], agoraMs - 20 * kHoraMs);

    // Evidence at the watermark or before never shows again; just after it does.
    avancar(kHoraMs);
    // The mark was 20 hours old and an hour has passed: 21 hours, times 1000 for microseconds.
    // Evidence of that age falls on the mark and is refused; 1000 microseconds less is one
    // millisecond newer and shows. Both are under 48 hours, so the age limit is not what decides.
    const qint64 desdeAMarcaUs = (20 * kHoraMs + kHoraMs) * 1000;
    EXPECT_FALSE(oferecer(alerta(u"atividade:velha"_s, desdeAMarcaUs)));
    EXPECT_TRUE(oferecer(alerta(u"atividade:quase"_s, desdeAMarcaUs - 1000)));
}

TEST_F(AlertasDaSinapseTest, OffersRunOneAfterTheOtherAndAreAskedAgainAtEveryStep) {
    // The first offer waits at its write; the second waits for it, so it sees the first's
    // "ultimo" and is refused by the interval.
    Preferencias& p = servicos::store().preferencias();
    p.reterGravacoesParaTeste(true);
    auto primeira = alertas().oferecer(
        alerta(u"atividade:1"_s), [this] { return conta; }, [this] { return opcoes; });
    auto segunda = alertas().oferecer(
        alerta(u"atividade:2"_s), [this] { return conta; }, [this] { return opcoes; });
    EXPECT_FALSE(alertas().atual(u"conta"_s, u"s1"_s));
    // Withdrawn while its write waits: the record stays, nothing shows.
    conta = QString();
    p.reterGravacoesParaTeste(false);
    EXPECT_FALSE(aguardar(std::move(primeira)));
    EXPECT_FALSE(aguardar(std::move(segunda)));
    EXPECT_FALSE(alertas().atual(u"conta"_s, u"s1"_s));
    // The first was recorded before the account was asked for again, so it counts as seen though
    // it never showed. The second was refused before its write and leaves no trace.
    EXPECT_TRUE(registro()["vistos"].contains(json::utf8(alerta(u"atividade:1"_s).id())));
    EXPECT_FALSE(registro()["vistos"].contains(json::utf8(alerta(u"atividade:2"_s).id())));

    // An offer made while another waits runs its first check only after that one ended:
    // made while signed out, it still shows once the account is back by then.
    conta = u"conta"_s;
    avancar(kHoraMs);
    p.reterGravacoesParaTeste(true);
    auto daS1 = alertas().oferecer(
        alerta(u"atividade:5"_s), [this] { return conta; }, [this] { return opcoes; });
    // daS1 passed its first check signed in and waits at its write. daS2 is made signed out, so a
    // check made at once would refuse it. It is for another companion because s1's interval starts
    // again with daS1.
    conta = QString();
    AlertaDaSinapse s2 = alerta(u"atividade:5"_s);
    s2.sinapseId = u"s2"_s;
    auto daS2 = alertas().oferecer(
        s2, [this] { return conta; }, [this] { return opcoes; });
    conta = u"conta"_s;
    p.reterGravacoesParaTeste(false);
    EXPECT_TRUE(aguardar(std::move(daS1)));
    EXPECT_TRUE(aguardar(std::move(daS2)));

    // A failing offer (no store) fails to its caller and the next still runs.
    avancar(kHoraMs);
    // Without a store the offer throws, and the exception reaches whoever awaits it. The queue
    // must go on after that, or one failure would block the offers that follow.
    alertas().loja = nullptr;
    EXPECT_ANY_THROW(oferecer(alerta(u"atividade:3"_s)));
    alertas().loja = &p;
    AlertaDaSinapse s3 = alerta(u"atividade:3"_s);
    s3.sinapseId = u"s3"_s;
    EXPECT_TRUE(oferecer(s3));
}

TEST_F(AlertasDaSinapseTest, AVisibleAlertLeavesWhenItsEvidenceGoesOrAgesOrIsDismissed) {
    // One hour old when offered; 47 hours later it is exactly 48, still allowed, and one more
    // millisecond takes it over the limit.
    const AlertaDaSinapse a = alerta(u"atividade:1"_s, kHoraMs * 1000);
    ASSERT_TRUE(oferecer(a));
    // Made after the offer, so it counts just the removal: the two checks that keep the alert emit
    // nothing, and the size ends at 1.
    QSignalSpy mudou(&alertas(), &AlertasDaSinapse::mudou);
    alertas().conferirVisivel(u"conta"_s, u"s1"_s, {a});
    EXPECT_TRUE(alertas().atual(u"conta"_s, u"s1"_s));
    avancar(47 * kHoraMs);
    alertas().conferirVisivel(u"conta"_s, u"s1"_s, {a});
    EXPECT_TRUE(alertas().atual(u"conta"_s, u"s1"_s)); // exactly 48 hours: still
    avancar(1);
    alertas().conferirVisivel(u"conta"_s, u"s1"_s, {a});
    EXPECT_FALSE(alertas().atual(u"conta"_s, u"s1"_s));
    EXPECT_EQ(mudou.size(), 1);

    avancar(kHoraMs);
    const AlertaDaSinapse b = alerta(u"atividade:2"_s);
    ASSERT_TRUE(oferecer(b));
    alertas().conferirVisivel(u"conta"_s, u"s1"_s, {alerta(u"atividade:3"_s)});
    EXPECT_FALSE(alertas().atual(u"conta"_s, u"s1"_s));

    avancar(kHoraMs);
    const AlertaDaSinapse c = alerta(u"atividade:4"_s);
    ASSERT_TRUE(oferecer(c));
    alertas().dispensar(b); // an older one leaves the current alone
    EXPECT_TRUE(alertas().atual(u"conta"_s, u"s1"_s));
    alertas().dispensar(c);
    EXPECT_FALSE(alertas().atual(u"conta"_s, u"s1"_s));
    const qsizetype antes = mudou.size();
    alertas().limparVisiveis(); // nothing visible: nobody told
    EXPECT_EQ(mudou.size(), antes);
}

// The delivery's steps played by hand: the conversation and what it holds.
struct ConversaDeMentira {
    bool valido = true;
    QStringList mensagens;
    int aberturas = 0;
    int gravacoes = 0;
    // The functions point back at this object, so it has to outlive the deliveries made from it.
    // Separate calls give separate EntregaDoAlerta objects that share the same messages and
    // counts.
    EntregaDoAlerta entrega() {
        EntregaDoAlerta e;
        e.valido = [this] { return valido; };
        e.conversa = []() -> QCoro::Task<QString> {
            // These 10 ms of the manual clock keep a delivery pending until the case advances it,
            // which leaves room for a second open or for valido to change.
            co_await relogio::esperar(10);
            co_return u"c1"_s;
        };
        e.jaTem = [this](QString, QString id) -> QCoro::Task<bool> { co_return mensagens.contains(id); };
        e.gravar = [this](QString, AlertaDaSinapse a) -> QCoro::Task<> {
            ++gravacoes;
            mensagens << a.mensagemId();
            co_return;
        };
        e.mostrar = [this](QString) { ++aberturas; };
        return e;
    }
};

TEST_F(AlertasDaSinapseTest, TwoQuickOpensDeliverOnceAndBothGetTheAnswer) {
    ConversaDeMentira c;
    const AlertaDaSinapse a = alerta(u"atividade:1"_s);
    auto primeira = c.entrega().entregar(a);
    auto segunda = c.entrega().entregar(a);
    // The two opens come from different objects, yet one delivery is under way: the second joins
    // the first and gets the same answer, so there is one write and one opening.
    EXPECT_EQ(EntregaDoAlerta::emCursoParaTeste(), 1);
    relogio::RelogioManual::atual()->avancar(10);
    EXPECT_TRUE(aguardar(std::move(primeira)));
    EXPECT_TRUE(aguardar(std::move(segunda)));
    EXPECT_EQ(c.gravacoes, 1);
    EXPECT_EQ(c.aberturas, 1);
    EXPECT_EQ(EntregaDoAlerta::emCursoParaTeste(), 0);

    // Already written: opened again, not written again.
    auto terceira = c.entrega().entregar(a);
    relogio::RelogioManual::atual()->avancar(10);
    EXPECT_TRUE(aguardar(std::move(terceira)));
    EXPECT_EQ(c.gravacoes, 1);
    EXPECT_EQ(c.aberturas, 2);

    // A delivery that stops being wanted during its wait writes and opens nothing.
    auto quarta = c.entrega().entregar(alerta(u"atividade:2"_s));
    // valido was true when the delivery began, so it has to be asked again after the wait for this
    // to stop the write.
    c.valido = false;
    relogio::RelogioManual::atual()->avancar(10);
    EXPECT_FALSE(aguardar(std::move(quarta)));
    EXPECT_EQ(c.gravacoes, 1);
    EXPECT_EQ(c.aberturas, 2);
}

// The delivery through the real database and the companions' state.
class EntregaNaConversa : public AlertasDaSinapseTest {
protected:
    // The base comes first, for the clock and the store. The state is made anew before the
    // companion is registered, or s1 would be lost with the old state.
    void SetUp() override {
        AlertasDaSinapseTest::SetUp();
        ASSERT_TRUE(banco.isValid());
        apoio::reiniciarBanco({banco.path()});
        sinapses.refazer();
        sinapses.contaAtual = [this] { return conta; };
        sinapses.donoDasConversas = [this] { return dono; };
        sinapses.provedorAtivo = [] { return std::pair{u"p1"_s, u"modelo-1"_s}; };
        Zerudad s;
        s.id = u"s1"_s;
        s.nome = u"Lia"_s;
        sinapses.estado().registrarParaTeste(s);
        alertas_chat::portas() = {
            [](QString id) { return servicos::db().getConversation(std::move(id)); },
            [](QString id) { return servicos::db().listMessages(std::move(id)); },
            [](Message m) { return servicos::db().upsertMessage(std::move(m)); },
        };
    }
    // Undone while the fixture still exists: the ports are emptied and the database is moved off
    // the temporary folder before that folder is deleted with the members. The base goes last, as
    // its clock and store were there first.
    void TearDown() override {
        alertas_chat::portas() = {};
        sinapses.refazer();
        apoio::reiniciarBanco();
        AlertasDaSinapseTest::TearDown();
    }
    QTemporaryDir banco;
    QString dono = u"ana-local"_s;
};

TEST_F(EntregaNaConversa, TheOpenedAlertIsWrittenOnceAsTheCompanionsAnswerAndGoesAway) {
    const AlertaDaSinapse a = alerta(u"atividade:1"_s, 0, u"Você prometeu o anexo ao Rui."_s);
    ASSERT_TRUE(oferecer(a));
    QStringList abertas;
    const auto abrir = [&abertas](QString id) { abertas << id; };
    EXPECT_TRUE(
        aguardar(alertas_chat::entregarAlertaDaSinapseSemContexto(sinapses.estado(), alertas(), a, abrir)));
    EXPECT_EQ(abertas, QStringList{u"s1"_s});
    EXPECT_FALSE(alertas().atual(u"conta"_s, u"s1"_s));
    const QList<Message> ms = aguardar(servicos::db().listMessages(u"sinapse-s1"_s));
    ASSERT_EQ(ms.size(), 1);
    EXPECT_EQ(ms[0].id, a.mensagemId());
    EXPECT_EQ(ms[0].role, u"assistant"_s);
    EXPECT_EQ(ms[0].text(), u"Você prometeu o anexo ao Rui."_s);
    EXPECT_EQ(ms[0].syncState, u"local"_s);

    // Again: found, not written twice, opened again.
    EXPECT_TRUE(
        aguardar(alertas_chat::entregarAlertaDaSinapseSemContexto(sinapses.estado(), alertas(), a, abrir)));
    // The message takes its id from the alert, so the second delivery finds it. The alert is no
    // longer visible by then: delivering depends on the alert given, not on what shows.
    EXPECT_EQ(aguardar(servicos::db().listMessages(u"sinapse-s1"_s)).size(), 1);
    EXPECT_EQ(abertas.size(), 2);
}

TEST_F(EntregaNaConversa, AnotherAccountAPausedCompanionOrAGoneViewDeliverNothing) {
    // Gives the answer together with how many times a conversation was opened, so a refusal has to
    // be both false and 0.
    const auto tentar = [this](const AlertaDaSinapse& a, std::function<bool()> destino = {}) {
        int aberturas = 0;
        const bool r = aguardar(alertas_chat::entregarAlertaDaSinapseSemContexto(
            sinapses.estado(), alertas(), a, [&aberturas](QString) { ++aberturas; }, std::move(destino)));
        return std::pair{r, aberturas};
    };
    AlertaDaSinapse deOutra = alerta(u"atividade:1"_s);
    deOutra.conta = u"outra"_s;
    EXPECT_EQ(tentar(deOutra), std::pair(false, 0));
    EXPECT_EQ(tentar(alerta(u"atividade:1"_s), [] { return false; }), std::pair(false, 0));
    AlertaDaSinapse desconhecida = alerta(u"atividade:1"_s);
    desconhecida.sinapseId = u"s9"_s;
    EXPECT_EQ(tentar(desconhecida), std::pair(false, 0));
    Zerudad pausada;
    pausada.id = u"s1"_s;
    pausada.nome = u"Lia"_s;
    pausada.estado = u"pausada"_s;
    // Registered under the same id, so it takes the place of the s1 from SetUp; what differs is
    // its estado, pausada.
    sinapses.estado().registrarParaTeste(pausada);
    EXPECT_EQ(tentar(alerta(u"atividade:1"_s)), std::pair(false, 0));
    EXPECT_TRUE(aguardar(servicos::db().listMessages(u"sinapse-s1"_s)).isEmpty());
}

} // namespace
