// Where a companion's alerts come from: its activity's latest states and the newest answer of
// its conversation, in every interface language; and the evaluator that collapses a burst of
// changes into one pass and offers what the evidence holds.

#include "sinapses/fontes_dos_alertas.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/sinapses_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/cifra.h"
#include "core/registros/models.h"
#include "core/texto/idioma.h"
#include "sinapses/sinapses_estado.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using alertas_chat::alertasDeEvidenciasDaSinapse;

namespace {

// Builds a one-text message in the fixed conversation "c", with quando in milliseconds given for
// both of its times. The status defaults to completed, as an answer still being written gives no
// alert.
Message mensagem(const QString& id, const QString& papel, const QString& texto, qint64 quando,
                 const QString& status = u"completed"_s) {
    Message m(id, u"c"_s, papel, {ContentPart::text(texto)}, quando, quando);
    m.status = status;
    return m;
}

class FontesDosAlertas : public ::testing::Test {
protected:
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste& sinapses = apoio::sinapsesDoPrograma();

    // The language is reset on both sides of a case: before it, so that it does not depend on what
    // ran earlier, and after it, because a case may leave another language applied.
    void SetUp() override { apoio::refazerIdioma(); }
    void TearDown() override { apoio::refazerIdioma(); }
    // Each case works on a copy of this companion or passes it as it is. Its id matters to the
    // report cases, where sinapse-relatorio-lia-7 is hers and sinapse-relatorio-bia-7 is not.
    Zerudad lia{u"lia"_s, u"Lia"_s};
};

TEST_F(FontesDosAlertas, OnlyAnActivitysLatestFailureOrQuestionRaisesAnAlert) {
    struct Caso {
        const char* nome;
        QList<AtividadeDaSinapse> atividade;
        QStringList chaves;
    };
    // The kind is fixed as "rotina" and quando is in seconds. The title goes through fromUtf8
    // because it may hold accents; state and place are plain ASCII.
    const auto a = [](const char* titulo, const char* estado, qint64 quando, const char* onde = "pc") {
        return AtividadeDaSinapse{QString::fromUtf8(titulo), u"rotina"_s, QString::fromLatin1(estado),
                                  QString::fromLatin1(onde), quando};
    };
    // A key joins kind, state, time and trimmed title, so " Enviar " gives
    // "atividade:rotina:pedindo:5:Enviar". The place separates activities but is not in the key:
    // the failure in "nuvem" at 12 stands despite the success on "pc" at 11. With equal times, the
    // success listed after the failure clears it.
    const Caso casos[] = {
        {"falhou", {a("Backup", "erro", 10)}, {u"atividade:rotina:erro:10:Backup"_s}},
        {"falhou e depois deu certo", {a("Backup", "erro", 10), a("Backup", "ok", 11)}, {}},
        {"deu certo no mesmo segundo", {a("Backup", "erro", 10), a("Backup", "ok", 10)}, {}},
        {"a mais nova vence em qualquer ordem", {a("Backup", "ok", 11), a("Backup", "erro", 10)}, {}},
        {"outro lugar é outra atividade",
         {a("Backup", "ok", 11), a("Backup", "erro", 12, "nuvem")},
         {u"atividade:rotina:erro:12:Backup"_s}},
        {"pedindo", {a(" Enviar ", "pedindo", 5)}, {u"atividade:rotina:pedindo:5:Enviar"_s}},
        {"sem data", {a("Backup", "erro", 0)}, {}},
        {"título em branco", {a("  ", "erro", 9)}, {}},
        {"mais nova primeiro",
         {a("A", "erro", 3), a("B", "pedindo", 7)},
         {u"atividade:rotina:pedindo:7:B"_s, u"atividade:rotina:erro:3:A"_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Zerudad s = lia;
        s.atividade = c.atividade;
        QStringList chaves;
        // The message list is empty, so an alert found here can only come from the activity.
        for (const AlertaDaSinapse& x : alertasDeEvidenciasDaSinapse(u"conta"_s, {}, s)) {
            chaves << x.chave;
            EXPECT_EQ(x.tipo, TipoDeAlertaDaSinapse::atencao);
            EXPECT_EQ(x.conta, u"conta"_s);
            EXPECT_EQ(x.sinapseId, u"lia"_s);
        }
        // The lists are compared in order, which is what checks that the newest comes first: B at
        // 7 before A at 3.
        EXPECT_EQ(chaves, c.chaves);
    }
}

TEST_F(FontesDosAlertas, TheTextFollowsTheInterfaceLanguageAndNamesTheCompanionAsEverywhere) {
    Zerudad s = lia;
    s.atividade = {AtividadeDaSinapse{u"Backup"_s, u"rotina"_s, u"erro"_s, u"pc"_s, 10}};
    struct Caso {
        const char* lingua;
        QString texto;
    };
    const Caso casos[] = {
        {"pt",
         u"A atividade “Backup” registrou uma falha. Esse registro não informa a causa. Confira o resultado "
         u"dessa rotina no painel da Zerudad antes de tentar novamente."_s},
        {"es",
         u"La actividad «Backup» registró un error. Este registro no indica la causa. Revisa el resultado de "
         u"la rutina en el panel de Zerudad antes de volver a intentarlo."_s},
        {"en",
         u"The activity “Backup” recorded a failure. This activity record does not include the cause. Review "
         u"the routine result in the Zerudad panel before trying again."_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lingua);
        // The language applies to the whole program, not to this call, and the text is made in it
        // on the next evaluation. The fixture puts it back afterwards.
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        const QList<AlertaDaSinapse> r = alertasDeEvidenciasDaSinapse(u"conta"_s, {}, s);
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].texto, c.texto);
        // Activity times are in seconds and alert times in microseconds: 10 becomes 10,000,000.
        EXPECT_EQ(r[0].quandoUs, 10'000'000);
    }
}

TEST_F(FontesDosAlertas, OnlyTheNewestAnswerThatAdvisesRemindsAsksOrReportsGivesAnAlert) {
    struct Caso {
        const char* nome;
        QList<Message> mensagens;
        std::optional<TipoDeAlertaDaSinapse> tipo;
    };
    // A completed answer from the companion, with an id made from its time, so answers at
    // different times in one list have different ids.
    const auto r = [](const QString& texto, qint64 quando = 100) {
        return mensagem(u"a-"_s + QString::number(quando), u"assistant"_s, texto, quando);
    };
    // An answer counts only while it is the last word: a user's "ok" at 200 silences the advice
    // given at 100, and with equal times the later one in the list wins. Case is ignored, as "NÃO
    // RECOMENDO" shows. The [SEM_NOVIDADE] mark cancels an answer or a report, and a delivered
    // alert is passed over, so the reminder before it still counts.
    const Caso casos[] = {
        {"não recomendo", {r(u"Eu NÃO RECOMENDO isso."_s)}, TipoDeAlertaDaSinapse::recomendacao},
        {"don't recommend", {r(u"I don't recommend it"_s)}, TipoDeAlertaDaSinapse::recomendacao},
        {"você esqueceu", {r(u"Você esqueceu o anexo"_s)}, TipoDeAlertaDaSinapse::lembrete},
        {"preciso da sua decisão", {r(u"Preciso da sua decisão aqui"_s)}, TipoDeAlertaDaSinapse::atencao},
        {"japonês", {r(u"確認が必要です"_s)}, TipoDeAlertaDaSinapse::atencao},
        {"nenhuma palavra", {r(u"Tudo certo por aqui"_s)}, std::nullopt},
        {"não é a mais nova",
         {r(u"Não recomendo"_s, 100), mensagem(u"u1"_s, u"user"_s, u"ok"_s, 200)},
         std::nullopt},
        {"empate: a última da lista vence",
         {mensagem(u"u1"_s, u"user"_s, u"ok"_s, 100), r(u"Não recomendo"_s, 100)},
         TipoDeAlertaDaSinapse::recomendacao},
        {"ainda escrevendo",
         {mensagem(u"a1"_s, u"assistant"_s, u"Não recomendo"_s, 100, u"streaming"_s)},
         std::nullopt},
        {"sem novidade", {r(u"Não recomendo [SEM_NOVIDADE]"_s)}, std::nullopt},
        {"relatório",
         {mensagem(u"sinapse-relatorio-lia-7"_s, u"assistant"_s, u"Resumo\n\nTudo certo"_s, 100)},
         TipoDeAlertaDaSinapse::atencao},
        {"relatório de outra",
         {mensagem(u"sinapse-relatorio-bia-7"_s, u"assistant"_s, u"Resumo"_s, 100)},
         std::nullopt},
        {"relatório sem novidade",
         {mensagem(u"sinapse-relatorio-lia-7"_s, u"assistant"_s, u"Resumo\n\n[SEM_NOVIDADE]"_s, 100)},
         std::nullopt},
        {"um alerta entregue no fim não conta",
         {r(u"Você esqueceu a reunião"_s, 100),
          mensagem(u"sinapse-alerta-x"_s, u"assistant"_s, u"Aviso"_s, 200)},
         TipoDeAlertaDaSinapse::lembrete},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QList<AlertaDaSinapse> alertas = alertasDeEvidenciasDaSinapse(u"conta"_s, c.mensagens, lia);
        // Fatal, so that alertas[0] below is not read from an empty list.
        ASSERT_EQ(alertas.size(), c.tipo ? 1 : 0);
        if (!c.tipo) continue;
        EXPECT_EQ(alertas[0].tipo, *c.tipo);
        EXPECT_TRUE(alertas[0].chave.startsWith(u"resposta:"_s));
        // In the cases that give an alert, the message behind it is the one at 100. Message times
        // are in milliseconds, so 100 becomes 100,000 microseconds.
        EXPECT_EQ(alertas[0].quandoUs, 100'000);
    }
    // The same words apart from spacing are the same evidence.
    const auto chave = [this](const QString& texto) {
        return alertasDeEvidenciasDaSinapse(u"conta"_s, {mensagem(u"a"_s, u"assistant"_s, texto, 5)}, lia)
            .value(0)
            .chave;
    };
    EXPECT_EQ(chave(u"Não recomendo  isso\n\tagora"_s), chave(u"Não recomendo isso agora"_s));
    // The key is the SHA-256 of the text's UTF-8 bytes, written out here with ã as c3 a3. The
    // message's id and time stay out of it, so the same words sent again have the same key.
    EXPECT_EQ(chave(u"Não recomendo isso"_s),
              u"resposta:"_s + cifra::sha256Hex(QByteArray("N\xc3\xa3o recomendo isso")));
    EXPECT_NE(chave(u"Não recomendo isso"_s), chave(u"Não recomendo aquilo"_s));
}

TEST_F(FontesDosAlertas, ABurstOfChangesGivesOnePassThatOffersWhatTheEvidenceHolds) {
    // The state is made again before the reference below is taken; a reference taken earlier could
    // point to the previous one.
    sinapses.refazer();
    SinapsesEstado& estado = sinapses.estado();
    QString conta = u"conta-1"_s;
    sinapses.contaAtual = [&conta] { return conta; };
    Zerudad s = lia;
    s.atividade = {AtividadeDaSinapse{u"Backup"_s, u"rotina"_s, u"erro"_s, u"pc"_s,
                                      QDateTime::currentSecsSinceEpoch() - 60}};
    estado.registrarParaTeste(s);
    AlertasDaSinapse alertas;
    int passes = 0;
    FontesDaAvaliacao fontes;
    fontes.donoDasConversas = [] { return u"dono"_s; };
    QString aberta = u"c1:m1:streaming"_s;
    // The key is read through the reference at each call, so assigning aberta below is how the
    // open conversation changes.
    fontes.chaveDaConversaAberta = [&aberta] { return aberta; };
    // Stands in for the lookup of the options and counts it. With one companion registered, one
    // call here means one pass.
    fontes.opcoes = [&passes](QString, QString) -> QCoro::Task<OpcoesDosAlertas> {
        ++passes;
        co_return OpcoesDosAlertas{};
    };
    // Building the evaluator already leaves a first pass waiting, before mudou is called. It is
    // declared last and so destroyed before the state and the alerts it was given.
    FonteDosAlertasDaSinapse fonte(estado, alertas, fontes);
    EXPECT_TRUE(fonte.esperando());
    // The same key asks for nothing more; a new one within the burst joins the waiting pass.
    fonte.mudou();
    aberta = u"c1:m1:completed:9"_s;
    fonte.mudou();
    fonte.mudou();
    // passes rises when a pass starts, so it is not enough alone: waiting until nothing is running
    // or pending lets a second pass, had one been queued, show in the count.
    ASSERT_TRUE(apoio::girarAte([&] { return passes > 0 && !fonte.avaliando() && !fonte.esperando(); }));
    EXPECT_EQ(passes, 1);
    // Without a store no alert shows; the pass still went through the companion.
    EXPECT_FALSE(alertas.atual(conta, u"lia"_s).has_value());
}

} // namespace
