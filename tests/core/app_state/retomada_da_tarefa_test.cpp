// Resuming a conversation's interrupted task from its last safe point: the refusals and
// their recorded reasons, the turn that takes the stored execution record, and declining.


#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/repositorio_git.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/isolamento/isolamento_git.h"
#include "core/projetos/projeto.h"
#include "core/registros/leitura_da_execucao.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// These texts are compared whole with the recorded reason. In the cases below the first two come
// with a final refusal, while kSeguiu and kOcupada come with transitoria set.
const QString kSemPonto = u"O ponto de retomada desta tarefa não foi encontrado na conversa."_s;
const QString kUsado = u"Este ponto de retomada já foi usado ou cancelado."_s;
const QString kSeguiu = u"A tarefa longa já seguiu por outra rodada."_s;
const QString kOcupada = u"A conversa ainda está terminando a resposta anterior."_s;

// A Code conversation on a local project with a prompt "p0" and its answer "r0", which
// carries an execution record.
class Retomada : public CodigoNoProjeto {
protected:
    // Stores "p0" and "r0"; `registro` is the answer's execution record.
    void guardarTurno(const Json& registro, const char* status = models::statusCancelada) {
        // The prompt is dated 20 ms back and the answer 10 ms back, so they keep their order and
        // an answer written by a resumed turn comes after both. The ids are fixed, so a second
        // call replaces the stored pair.
        const qint64 agora = app_state::nowMs();
        Message pedido = usuario(c.id, u"migrar o banco"_s, agora - 20);
        pedido.id = u"p0"_s;
        aguardar(servicos::db().upsertMessage(pedido));
        Message r(u"r0"_s, c.id, u"assistant"_s, {ContentPart::text(u"começando"_s)}, agora - 10, agora - 10);
        r.parentId = u"p0"_s;
        r.status = QString::fromLatin1(status);
        // fromJson takes text, so the record goes through its serialised form, as a stored one
        // would.
        r.execucao = ExecucaoDaTarefa::fromJson(json::texto(registro));
        aguardar(servicos::db().upsertMessage(r));
    }
    // The mission of "c", paused by the person after "r0".
    static void missaoPausada(EstadoMissaoLonga estado = EstadoMissaoLonga::pausada) {
        // Despite the name, the state is a parameter: tests also ask for an active or a finished
        // mission. Cycle 1 is the base for the later checks, where a resume makes it 2 and an
        // expected cycle of 7 does not match.
        MissaoLonga m;
        m.id = u"m"_s;
        m.conversaId = u"c"_s;
        m.pedido = u"migrar o banco"_s;
        m.estado = estado;
        m.ciclo = 1;
        // Ties the mission to the answer being resumed. When a new turn takes over, this id moves
        // to the new answer.
        m.ultimaMensagemId = u"r0"_s;
        m.iniciadaEm = app_state::nowMs() - 1'000;
        // Hands over a list with this one mission, so calling again with another state changes the
        // same mission "m".
        servicos::missoesLongas().definirParaTeste({m});
    }
    // Each assistant message overwrites the previous one, so the last in the conversation's order
    // remains; the result is empty when there is none.
    std::optional<Message> ultimaResposta() const {
        std::optional<Message> r;
        for (const Message& m : mensagensDe(c.id))
            if (m.role == u"assistant") r = m;
        return r;
    }
    // Picks the messages sent to the model that carry the internal resume marker. Counting them
    // shows that a turn really ran as a resume and that the note went in once.
    static QStringList notasDeRetomada(const QList<OutMessage>& historico) {
        QStringList r;
        for (const OutMessage& m : historico)
            if (m.content.contains(u"[RETOMADA DURÁVEL INTERNA]"_s)) r << m.content;
        return r;
    }
};

// As it stands this record is refused. Tests that need a resumable one copy it and change "etapa"
// and "retomada_disponivel" together. The inner braces of "diario" make an array with one object,
// not an array of pairs.
const Json kCancelada{{"etapa", "cancelada"},
                      {"pedido", "migrar o banco"},
                      {"retomada_disponivel", false},
                      {"diario", Json::array({{{"estado", "concluida"},
                                               {"ok", true},
                                               {"rotulo", "Leu schema.sql"},
                                               {"saida", "CREATE TABLE"}}})}};

} // namespace

TEST_F(Retomada, AnInterruptedAnswerHandsItsRecordOverToANewTurnOfTheMission) {
    Json registro = kCancelada;
    registro["etapa"] = "interrompida";
    registro["retomada_disponivel"] = true;
    guardarTurno(registro, models::statusBloqueada);
    missaoPausada(EstadoMissaoLonga::ativa);
    // Planted so that the checks below can see a successful resume erase the refusal of an earlier
    // one.
    estado().missoes().recusarRetomada(c.id, {u"antiga"_s, false});

    // The spaces around the id are deliberate: it is trimmed before the message is looked up.
    EXPECT_TRUE(aguardar(estado().missoes().retomarTarefa(c.id, u" r0 "_s, true)));
    // The checks on the new answer need the turn to have ended, so the wait is for the
    // conversation to be free again.
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(c.id); });

    // One history means one request to the model, hence a single turn.
    ASSERT_EQ(transporte->historicos.size(), 1);
    const QStringList notas = notasDeRetomada(transporte->historicos.first());
    ASSERT_EQ(notas.size(), 1);
    EXPECT_TRUE(notas.first().contains(u"Objetivo original: migrar o banco"_s));
    EXPECT_FALSE(estado().missoes().retomadasPendentes().contains(c.id)) << "taken by the turn";
    EXPECT_FALSE(estado().missoes().retomadasRecusadas().contains(c.id)) << "an old refusal is forgotten";

    // The old record is handed over and offers no resume any more.
    const std::optional<Message> velha = guardada(c.id, u"r0"_s);
    ASSERT_TRUE(velha && velha->execucao);
    EXPECT_EQ(velha->execucao->etapa(), u"transferida"_s);
    EXPECT_FALSE(velha->execucao->retomadaDisponivel());
    EXPECT_EQ(velha->execucao->pendencias(), QStringList{u"A execução continua no turno seguinte."_s});
    EXPECT_FALSE(velha->error);

    // The new turn ran on the copy, one resume further.
    const std::optional<Message> nova = ultimaResposta();
    ASSERT_TRUE(nova);
    EXPECT_NE(nova->id, u"r0"_s);
    ASSERT_TRUE(nova->execucao);
    // The base record carries no count of resumes, so the copy goes from none to 1 and points back
    // to "r0".
    EXPECT_EQ(nova->execucao->tentativasRetomada(), 1);
    EXPECT_EQ(nova->execucao->origemRetomadaId(), u"r0"_s);
    const std::optional<MissaoLonga> m = servicos::missoesLongas().daConversa(c.id);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ciclo, 2) << "the mission in progress goes on, one cycle further";
    EXPECT_EQ(m->ultimaMensagemId, nova->id);
    EXPECT_EQ(m->modelo, u"modelo-a"_s) << "the cycle's model";

    // The handed-over record is not resumed twice.
    EXPECT_FALSE(aguardar(estado().missoes().retomarTarefa(c.id, u"r0"_s, false)));
    EXPECT_EQ(estado().missoes().retomadasRecusadas().value(c.id).motivo, kSeguiu);
    EXPECT_TRUE(estado().missoes().retomadasRecusadas().value(c.id).transitoria);
}

TEST_F(Retomada, AnExpectedCycleThatMovedOnOrAFinishedMissionRefusesTransiently) {
    Json registro = kCancelada;
    registro["etapa"] = "interrompida";
    registro["retomada_disponivel"] = true;
    guardarTurno(registro, models::statusBloqueada);
    missaoPausada(EstadoMissaoLonga::ativa);
    // The caller expects cycle 7 of mission "m" while the mission is at cycle 1. The record itself
    // could be resumed, so the cycle alone causes the refusal.
    EXPECT_FALSE(aguardar(estado().missoes().retomarTarefa(c.id, u"r0"_s, false, 7, u"m"_s)));
    EXPECT_EQ(estado().missoes().retomadasRecusadas().value(c.id).motivo, kSeguiu);
    EXPECT_TRUE(estado().missoes().retomadasRecusadas().value(c.id).transitoria);
    // This time no cycle is expected; the finished state of the mission is enough to refuse.
    missaoPausada(EstadoMissaoLonga::concluida);
    EXPECT_FALSE(aguardar(estado().missoes().retomarTarefa(c.id, u"r0"_s, false)));
    EXPECT_EQ(estado().missoes().retomadasRecusadas().value(c.id).motivo, kSeguiu);
    // Pending work runs first, otherwise a turn started by mistake might not have reached the
    // transport yet.
    girar();
    EXPECT_TRUE(transporte->historicos.isEmpty());
    EXPECT_EQ(guardada(c.id, u"r0"_s)->execucao->etapa(), u"interrompida"_s) << "nothing changed";
}

// No mission is stored here. The record's own offer, a failed stage with "retomada_disponivel"
// set, is enough to start the turn.
TEST_F(Retomada, AnAnswerThatOffersResumptionNeedsNoMission) {
    Json registro = kCancelada;
    registro["etapa"] = "falhou";
    registro["retomada_disponivel"] = true;
    guardarTurno(registro, models::statusFalhou);
    EXPECT_TRUE(aguardar(estado().missoes().retomarTarefa(c.id, u"r0"_s, false)));
    // Both conditions are needed: the conversation is also free before the turn begins, so being
    // free says nothing until a history has arrived.
    ate([&] {
        return transporte->historicos.size() == 1 && !estado().sessoesDoTurno().conversaOcupada(c.id);
    });
    EXPECT_EQ(notasDeRetomada(transporte->historicos.first()).size(), 1);
}

TEST_F(Retomada, RefusalsRecordTheirReasonAndStartNothing) {
    Json concluida = kCancelada;
    concluida["etapa"] = "concluida";
    // One refusal to provoke: the id passed in, what "r0" holds (no value stores it without an
    // execution record), whether a paused mission exists, whether a turn is running, and the
    // refusal expected.
    struct Caso {
        const char* nome;
        QString mensagem;
        std::optional<Json> registro;
        bool comMissao;
        bool ocupada;
        QString motivo;
        bool transitoria;
    };
    // The last row has the same cancelled record as the kUsado rows, yet expects kOcupada: a
    // running turn is reported ahead of the state of the record, and as transient, since the
    // answer may differ once the turn ends.
    for (const Caso& k : QList<Caso>{
             {"no message id", u"  "_s, kCancelada, true, false, kSemPonto, false},
             {"an unknown message", u"outra"_s, kCancelada, true, false, kSemPonto, false},
             {"the prompt instead of the answer", u"p0"_s, kCancelada, true, false, kSemPonto, false},
             {"an answer without a record", u"r0"_s, std::nullopt, true, false, kSemPonto, false},
             {"a cancelled record", u"r0"_s, kCancelada, false, false, kUsado, false},
             {"a cancelled record of a paused mission", u"r0"_s, kCancelada, true, false, kUsado, false},
             {"a finished record", u"r0"_s, concluida, true, false, kUsado, false},
             {"a turn still running", u"r0"_s, kCancelada, true, true, kOcupada, true},
         }) {
        SCOPED_TRACE(k.nome);
        // Drops the answer of the previous case, so that no record is carried from one row to the
        // next.
        aguardar(servicos::db().excluirMensagem(u"r0"_s));
        if (k.registro)
            guardarTurno(*k.registro);
        else {
            // guardarTurno stores a record every time, so the answer is written with one and then
            // saved again without it.
            guardarTurno(kCancelada);
            std::optional<Message> r = guardada(c.id, u"r0"_s);
            ASSERT_TRUE(r);
            r->execucao.reset();
            aguardar(servicos::db().upsertMessage(*r));
        }
        // The mission of an earlier case would outlive the change of messages, so it is either set
        // again or cleared by rebuilding the missions.
        if (k.comMissao)
            missaoPausada();
        else
            partes_da_raiz::refazerMissoesLongas();
        // The flag alone stands for a running turn; no turn is started.
        estado().sessoesDoTurno().sessaoDe(c.id)->gerando = k.ocupada;
        // Without this, the check that a refusal was recorded could pass on the one left by the
        // previous case.
        estado().missoes().esquecerRecusaDeRetomadaParaTeste(c.id);

        EXPECT_FALSE(aguardar(estado().missoes().retomarTarefa(c.id, k.mensagem, false)));
        // Cleared before the checks, because an ASSERT that leaves the test here would leave the
        // conversation marked as running.
        estado().sessoesDoTurno().sessaoDe(c.id)->gerando = false;
        ASSERT_TRUE(estado().missoes().retomadasRecusadas().contains(c.id));
        EXPECT_EQ(estado().missoes().retomadasRecusadas().value(c.id).motivo, k.motivo);
        EXPECT_EQ(estado().missoes().retomadasRecusadas().value(c.id).transitoria, k.transitoria);
        EXPECT_FALSE(estado().missoes().retomadasPendentes().contains(c.id));
        // No new answer was added: the latest one is still the one that was refused.
        EXPECT_EQ(ultimaResposta()->id, u"r0"_s);
    }
    girar();
    EXPECT_TRUE(transporte->historicos.isEmpty());
    // A conversation that does not exist.
    EXPECT_FALSE(aguardar(estado().missoes().retomarTarefa(u"sumiu"_s, u"r0"_s, false)));
    EXPECT_EQ(estado().missoes().retomadasRecusadas().value(u"sumiu"_s).motivo,
              u"A conversa desta tarefa não está mais neste aparelho."_s);
}

TEST_F(Retomada, DecliningTheResumptionClosesTheOfferAndDropsOnlyItsPendingTurn) {
    Json registro = kCancelada;
    registro["etapa"] = "falhou";
    registro["retomada_disponivel"] = true;
    guardarTurno(registro, models::statusFalhou);
    // Copied before the first decline rewrites the stored record, so both pending resumptions
    // below carry one that still offers a resume.
    const ExecucaoDaTarefa execucao = *guardada(c.id, u"r0"_s)->execucao;

    // A pending resumption of another answer stays.
    estado().missoes().definirRetomadaPendenteParaTeste(c.id, {execucao, u"outra"_s});
    EXPECT_TRUE(aguardar(estado().missoes().cancelarRetomada(c.id, u"r0"_s)));
    EXPECT_TRUE(estado().missoes().retomadasPendentes().contains(c.id));
    EXPECT_EQ(guardada(c.id, u"r0"_s)->status, QString::fromLatin1(models::statusCancelada));
    EXPECT_EQ(guardada(c.id, u"r0"_s)->error, u"Retomada cancelada pela pessoa."_s);
    EXPECT_FALSE(aguardar(estado().missoes().cancelarRetomada(c.id, u"r0"_s)))
        << "nothing is offered any more";
    const std::optional<Message> r = guardada(c.id, u"r0"_s);
    ASSERT_TRUE(r && r->execucao);
    EXPECT_FALSE(leitura_da_execucao::podeRetomar(*r->execucao));
    // Declining a failed answer moves its stage from "falhou" to "cancelada" and leaves the
    // person's refusal as the one pending item.
    EXPECT_EQ(r->execucao->toJson().value("etapa", Json()), "cancelada");
    EXPECT_EQ(r->execucao->toJson().value("pendencias", Json()),
              Json::array({json::js(u"Retomada cancelada pela pessoa."_s)}));
    EXPECT_FALSE(aguardar(estado().missoes().retomarTarefa(c.id, u"r0"_s, false)))
        << "nothing to resume any more";

    // Declining the answer a pending resumption names drops it.
    guardarTurno(registro, models::statusFalhou);
    estado().missoes().definirRetomadaPendenteParaTeste(c.id, {execucao, u"r0"_s});
    EXPECT_TRUE(aguardar(estado().missoes().cancelarRetomada(c.id, u" r0 "_s)));
    EXPECT_FALSE(estado().missoes().retomadasPendentes().contains(c.id));
    girar();
    EXPECT_TRUE(transporte->historicos.isEmpty());
}

// An isolated area kept for the resume of "r0" stops being kept for it once the record is
// handed over to a new turn or declined: its resumption mark goes, another task's stays.
TEST_F(Retomada, TheAreaKeptForAResumeIsReleasedOnceTheRecordIsHandedOverOrDeclined) {
    const QString areas = pasta.path() + u"/areas"_s;
    ASSERT_TRUE(aguardar(servicos::store().setRaizWorktrees(areas)));
    // The project is a plain folder with one file; the test creates no repository for it.
    Projeto solta;
    solta.nome = u"solta"_s;
    solta.caminho = pasta.path() + u"/solta"_s;
    apoio::escreverArquivo(solta.caminho + u"/a.txt"_s, "a\n");
    // The mark lies in the area's git directory, not among its files. Git is asked for the path
    // because in a linked worktree ".git" is a file that points elsewhere.
    const auto marcaDe = [](const QString& area) -> QString {
        return apoio::git(area, {u"rev-parse"_s, u"--absolute-git-dir"_s}) + u'/' +
               QString::fromLatin1(IsolamentoGit::kMarcaDeRetomada);
    };
    enum class Fim { entregue, recusada };
    for (const Fim fim : {Fim::entregue, Fim::recusada}) {
        SCOPED_TRACE(fim == Fim::entregue ? "handed over" : "declined");
        // Two areas of the same project: one belongs to the answer about to be resumed, the other
        // to "r9" and serves as the control.
        const auto dela = aguardar(
            IsolamentoGit::preparar(apoio::acessoDoProcesso(), solta, u"r0"_s, false, 15, false, areas));
        const auto outra = aguardar(
            IsolamentoGit::preparar(apoio::acessoDoProcesso(), solta, u"r9"_s, false, 15, false, areas));
        ASSERT_TRUE(dela && outra);
        // Both marks have to be written first, or the wait for the first one to vanish would pass
        // without proving anything.
        ASSERT_TRUE(aguardar(IsolamentoGit::guardarParaRetomada(dela->caminho(), u"r0"_s)));
        ASSERT_TRUE(aguardar(IsolamentoGit::guardarParaRetomada(outra->caminho(), u"r9"_s)));
        Json registro = kCancelada;
        registro["etapa"] = "falhou";
        registro["retomada_disponivel"] = true;
        guardarTurno(registro, models::statusFalhou);
        if (fim == Fim::entregue) {
            EXPECT_TRUE(aguardar(estado().missoes().retomarTarefa(c.id, u"r0"_s, true)));
            ate([&] { return !estado().sessoesDoTurno().conversaOcupada(c.id); });
        } else {
            EXPECT_TRUE(aguardar(estado().missoes().cancelarRetomada(c.id, u"r0"_s)));
        }
        // The mark may go a little after the call or the turn ends, so its removal is awaited
        // rather than checked once.
        ate([&] { return !QFileInfo::exists(marcaDe(dela->caminho())); });
        EXPECT_TRUE(QFileInfo::exists(marcaDe(outra->caminho())));
        EXPECT_TRUE(QFileInfo(dela->caminho()).isDir()) << "the area itself stays";
        // The next round prepares areas for the same two ids, so it has to start from an empty
        // folder.
        QDir(areas).removeRecursively();
    }
}

// The turn that ran a resume ends on its own block: the same block as the record it resumed,
// with nothing newly confirmed, offers no further resume; another block still does.
TEST_F(Retomada, AResumedTurnThatEndsOnTheSameBlockIsBraked) {
    // Used twice: as the block stored in the old record and as the one the resumed turn is
    // expected to end on.
    const QString vazia = u"resposta_vazia: o motor terminou sem escrever uma conclusão"_s;
    const QString freio =
        u"A retomada foi pausada porque voltou ao mesmo bloqueio sem progresso verificável. "
        u"Revise o diário e envie uma nova orientação para mudar a estratégia."_s;
    // In the first case the old block equals the new one, so the resume is withdrawn and the brake
    // text is added. In the second the old block is the failed migration test and the new one the
    // empty answer, so the offer stays open.
    const struct {
        const char* nome;
        QString bloqueioAnterior;
        bool freado;
    } casos[] = {{"the same block", vazia, true}, {"another block", u"O teste de migração falhou."_s, false}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        // The previous round left its own resumed answer, which must not be taken for the result
        // of this one.
        for (const Message& m : mensagensDe(c.id))
            aguardar(servicos::db().excluirMensagem(m.id));
        Json registro = kCancelada;
        registro["etapa"] = "falhou";
        registro["retomada_disponivel"] = true;
        // The pending items of the old record are what the end of the resumed turn is compared
        // with.
        registro["pendencias"] = Json::array({json::js(k.bloqueioAnterior)});
        guardarTurno(registro, models::statusFalhou);
        // The resumed turn writes only white space: the engine's empty answer, a recoverable failure.
        transporte->passos = {evento(LlmEvent::delta(u"  \n"_s)), evento(LlmEvent::done(std::nullopt))};
        // Emptied so that a size of 1 below means the request of this round.
        transporte->historicos.clear();
        ASSERT_TRUE(aguardar(estado().missoes().retomarTarefa(c.id, u"r0"_s, false)));
        ate([&] {
            return transporte->historicos.size() == 1 && !estado().sessoesDoTurno().conversaOcupada(c.id);
        });
        const std::optional<Message> nova = ultimaResposta();
        ASSERT_TRUE(nova && nova->execucao);
        // Makes sure the checks below read the resumed turn's answer and not the old record, which
        // holds the same block in the first case.
        ASSERT_NE(nova->id, u"r0"_s);
        EXPECT_EQ(nova->execucao->origemRetomadaId(), u"r0"_s);
        // Searched in the joined text, so it also matches when the block is part of a longer item.
        EXPECT_TRUE(nova->execucao->pendencias().join(u" | "_s).contains(vazia))
            << nova->execucao->pendencias().join(u" | "_s).toStdString();
        EXPECT_EQ(nova->execucao->retomadaDisponivel(), !k.freado);
        EXPECT_EQ(nova->execucao->pendencias().contains(freio), k.freado);
    }
}
