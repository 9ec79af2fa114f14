// Review and undo of what a turn changed: the answers that carry a checkpoint, accepting
// or undoing a file or the whole turn. Every step runs in a review context that stops when
// the account, the task owner or the conversation's account changes, refuses to touch
// files while an answer of the conversation runs, and never overwrites a file the person
// changed after the turn.

#include "core/app_state/revisao/revisao_de_alteracoes.h"

#include "core/app_state/conta/dono_local.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/ferramentas_revisao.h"
#include "core/git/git_paralelo.h"
#include "core/projetos/projeto.h"
#include "core/registros/caminhos_da_mensagem.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"

using namespace Qt::StringLiterals;

namespace {

// Empty until preferences are loaded. The review context compares this value before and after an
// action, so preferences that load in between and bring a non-empty key count as a change of
// owner.
QString donoDasTarefas() {
    return servicos::store().preferenciasCarregadas() ? servicos::store().chaveDoDonoDasTarefas() : QString();
}

// What a review step works on.
struct Revisao {
    // Filled by `revisaoDe`, changed by the action and written back by `gravarRevisao`. The
    // checkpoint is shared because the file tools receive the same object, and whatever they mark
    // on it is what gets saved with the message afterwards. `projeto` stays empty for a
    // conversation without a project.
    std::optional<Conversation> conversa;
    std::optional<Message> mensagem;
    std::shared_ptr<CheckpointDoTurno> checkpoint;
    std::optional<Projeto> projeto;
    Zona zona;
};

// A missing key or a value that is not an array gives an empty list, so callers can append without
// checking. Elements that are not strings are skipped: `["a", 3, "b"]` reads as a and b, and
// writing the list back drops the 3.
QStringList textos(const Json& registro, const char* chave) {
    QStringList lista;
    if (const Json* v = json::campo(registro, chave); v && v->is_array())
        for (const Json& e : *v)
            if (e.is_string()) lista << json::qs(e);
    return lista;
}

Json listaJson(const QStringList& textos) {
    Json j = Json::array();
    for (const QString& t : textos)
        j.push_back(json::js(t));
    return j;
}

// Throws "Aguarde a resposta terminar antes de revisar alterações." while an answer of the
// conversation runs.
void exigirRevisaoLivre(const AnfitriaoDaRevisao& anfitriao, const QString& conversaId) {
    if (anfitriao.conversaOcupada(conversaId))
        throw ErroDeEstado(idioma::t(u"Aguarde a resposta terminar antes de revisar alterações."_s));
}

// The review context: the check runs before the action and after it.
template <typename T>
QCoro::Task<T> noContextoDaRevisao(AnfitriaoDaRevisao* estado, QString conversaId, bool exigirLivre,
                                   std::function<QCoro::Task<T>()> acao) {
    // Both values are taken once, before the first check, and are what the two checks compare
    // with. If the account changes while the action waits, the second check sees the difference.
    const QString dono = donoDasTarefas();
    const QString conta = estado->contaDasConversas();
    auto conferir = [estado, conversaId, exigirLivre, dono, conta]() -> QCoro::Task<> {
        // Looked up afresh at both checks, so a conversation deleted during the action is noticed
        // too and ends in the same `account_changed` error.
        std::optional<Conversation> c = estado->conversaSeAberta(conversaId);
        if (!c) c = co_await servicos::db().getConversation(conversaId);
        if (donoDasTarefas() != dono || estado->contaDasConversas() != conta || !c ||
            app_state::normalizarDono(c->conta) != conta)
            throw ErroDeEstado(u"account_changed"_s);
        if (exigirLivre) exigirRevisaoLivre(*estado, conversaId);
    };
    co_await conferir();
    // A void result cannot be held in a variable across the second check, hence the two branches.
    // In both, the second check comes after the action has done its work: its error withholds the
    // result from the caller but rolls nothing back.
    if constexpr (std::is_void_v<T>) {
        co_await acao();
        co_await conferir();
    } else {
        T valor = co_await acao();
        co_await conferir();
        co_return valor;
    }
}

// The conversation (memory, then database), the message with its checkpoint, the project.
QCoro::Task<Revisao> revisaoDe(AnfitriaoDaRevisao* estado, QString conversaId, QString mensagemId,
                               bool projetoPeloNome) {
    Revisao r;
    std::optional<Conversation> conversa = estado->conversaSeAberta(conversaId);
    if (!conversa) conversa = co_await servicos::db().getConversation(conversaId);
    if (!conversa) throw ErroDeEstado(idioma::t(u"Conversa não encontrada."_s));
    r.conversa = conversa;
    // An optional list tells an open conversation with no messages (an empty list, used as it is)
    // from one that is not open (no list, so the database is read).
    const std::optional<QList<Message>> abertas = estado->mensagensSeAberta(conversaId);
    QList<Message> mensagens;
    if (abertas)
        mensagens = *abertas;
    else
        mensagens = co_await servicos::db().listMessages(conversaId);
    std::optional<Message> achada;
    for (const Message& m : mensagens)
        if (m.id == mensagemId) achada = m;
    std::optional<CheckpointDoTurno> checkpoint;
    if (achada && achada->execucao)
        if (const Json* c = json::campo(achada->execucao->toJson(), "checkpoint"))
            checkpoint = CheckpointDoTurno::deJson(*c);
    // An unknown message, an answer without an execution record and a record without a readable
    // checkpoint all end here with the same text.
    if (!checkpoint) throw ErroDeEstado(idioma::t(u"Esta resposta não tem alterações protegidas."_s));
    r.mensagem = achada;
    r.checkpoint = std::make_shared<CheckpointDoTurno>(*checkpoint);
    const QString nome = r.conversa->projeto.trimmed();
    // No project name is valid and leaves `r.projeto` empty. A name that is not in the catalogue
    // stops the review, because its files could not be located. `projetoPeloNome` only chooses
    // whether the error text includes the name; undoing the whole turn asks for it.
    if (!nome.isEmpty()) {
        r.projeto = servicos::projetos().porNome(nome);
        if (!r.projeto)
            throw ErroDeEstado(projetoPeloNome
                                   ? idioma::t(u"O projeto "_s) + u'"' + nome + u'"' +
                                         idioma::t(u" não está disponível neste aparelho."_s)
                                   : idioma::t(u"O projeto não está disponível neste aparelho."_s));
    }
    // The turn's files are where it ran: a conversation moved since then to another project (or
    // a project whose place changed) never gets them written there.
    const LugarDoCheckpoint agora = LugarDoCheckpoint::de(r.projeto);
    // The comparison is made only if the checkpoint recorded a place; one without it goes on with
    // the conversation's current project. With no project now, `agora` is still built, from the
    // empty optional, so a turn that ran in a project is compared with that as well.
    if (r.checkpoint->lugar && !r.checkpoint->lugar->mesmo(agora))
        throw ErroDeEstado(idioma::t(u"Esta resposta mudou arquivos em %1, mas a conversa agora usa %2; nada "
                                     u"foi alterado."_s)
                               .arg(r.checkpoint->lugar->descricao(), agora.descricao()));
    // The zone carries whose permissions apply and to which project. The project part is empty
    // when the conversation has none.
    r.zona.donoDasPermissoes = servicos::store().donoDasPermissoes();
    r.zona.projetoDasPermissoes = r.projeto ? r.projeto->identidadeNoCatalogo() : QString();
    co_return r;
}

// Writes the checkpoint and the record's changes into the message, saves and notifies.
QCoro::Task<> gravarRevisao(RevisaoDeAlteracoes* revisao, AnfitriaoDaRevisao* estado, Revisao r,
                            std::function<void(Json&)> mudar) {
    // Starts from the message as it stands now, so changes made directly to `r.mensagem` must come
    // before this call. The checkpoint and the time are set before `mudar` runs, which means
    // `mudar` sees them and has the last word.
    Json registro = r.mensagem->execucao->toJson();
    registro["checkpoint"] = r.checkpoint->paraJson();
    registro["atualizada_em"] = relogio::agoraMs();
    // The callbacks capture locals of the calling action by reference. That holds because the
    // caller is suspended on this coroutine, so its locals outlive the call.
    mudar(registro);
    auto nova = ExecucaoDaTarefa::fromJson(json::texto(registro));
    r.mensagem->execucao = nova;
    r.mensagem->updatedAt = relogio::agoraMs();
    const Message mensagem = *r.mensagem;
    // Database first, then the open conversation, then the signal: whoever reacts to `mudou` finds
    // the new message in both, and a failed write leaves memory unchanged and emits nothing.
    co_await servicos::db().upsertMessage(mensagem);
    estado->substituirMensagemAberta(mensagem);
    Q_EMIT revisao->mudou();
}

// The message's own words about a file that now lives elsewhere (an isolated area's file
// accepted into the project): its text parts, the paths of its other parts, its actions'
// label, detail, diff, output and media, and the label, output, detail and diff of the execution
// diary's entries name the new path.
void rebasearArquivoAceito(Message& m, const QString& antigo, const QString& novo) {
    // An empty `antigo` has to be turned away, since replacing an empty text matches at every
    // position and would scatter `novo` through the message. Equal paths mean the file did not
    // move.
    if (antigo.isEmpty() || novo.isEmpty() || antigo == novo) return;
    // Plain substring replacement: with `area/a.txt` accepted as `src/a.txt`, the text
    // "area/a.txt:3" becomes "src/a.txt:3".
    caminhos_da_mensagem::reescrever(m, [&](QString t) { return t.replace(antigo, novo); });
}

void rebasearDiario(Json& registro, const QString& antigo, const QString& novo) {
    if (antigo.isEmpty() || novo.isEmpty() || antigo == novo) return;
    // `contains` is asked first because `[]` on a mutable JSON object would insert a null "diario"
    // into a record that has none.
    Json* diario = registro.is_object() && registro.contains("diario") ? &registro["diario"] : nullptr;
    if (!diario || !diario->is_array()) return;
    // Works on the entries in place. Entries that are not objects and fields that are missing or
    // not text stay as they are.
    for (Json& e : *diario)
        for (const char* chave : {"rotulo", "saida", "detalhe", "diff"})
            if (e.is_object() && e.contains(chave) && e[chave].is_string())
                e[chave] = json::js(json::qs(e[chave]).replace(antigo, novo));
}

} // namespace

// Only a reference to the host is kept, so the host must outlive this object and the review steps
// it has started.
RevisaoDeAlteracoes::RevisaoDeAlteracoes(AnfitriaoDaRevisao& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

// Runs outside the review context: it only reads, so it neither checks the account nor refuses
// while an answer runs.
QCoro::Task<QList<Message>> RevisaoDeAlteracoes::checkpointsDaConversa(QString conversaId) {
    const std::optional<QList<Message>> abertas = _anfitriao.mensagensSeAberta(conversaId);
    QList<Message> mensagens;
    if (abertas)
        mensagens = *abertas;
    else
        mensagens = co_await servicos::db().listMessages(conversaId);
    QList<Message> com;
    for (const Message& m : mensagens) {
        if (!m.execucao) continue;
        const Json* c = json::campo(m.execucao->toJson(), "checkpoint");
        const auto checkpoint = c ? CheckpointDoTurno::deJson(*c) : std::nullopt;
        if (!checkpoint) continue;
        // A restored file counts as well as a changed one, so an answer stays in the list after
        // its files were undone. A checkpoint without files is left out.
        const bool mudou = std::any_of(checkpoint->arquivos.begin(), checkpoint->arquivos.end(),
                                       [](const ArquivoDoCheckpoint& a) { return a.mudou() || a.restaurado; });
        // Prepending reverses the message order: if the first and third of three answers qualify,
        // the result is the third and then the first.
        if (mudou) com.prepend(m);
    }
    co_return com;
}

QCoro::Task<ResultadoDeRestauracao> RevisaoDeAlteracoes::desfazerArquivo(QString conversaId, QString mensagemId,
                                                                         QString caminho) {
    // A coroutine lambda reads its captures from the closure, not from its own frame. Keeping it
    // in a `std::function`, which `noContextoDaRevisao` takes by value, keeps those captures alive
    // until the action has ended. The other actions here follow the same pattern.
    std::function<QCoro::Task<ResultadoDeRestauracao>()> acao =
        [this, conversaId, mensagemId, caminho]() -> QCoro::Task<ResultadoDeRestauracao> {
        exigirRevisaoLivre(_anfitriao, conversaId);
        Revisao r = co_await revisaoDe(&_anfitriao, conversaId, mensagemId, false);
        if (!r.checkpoint->arquivo(caminho))
            throw ErroDeEstado(idioma::t(u"Arquivo fora deste checkpoint."_s));
        // A list with one path limits the restore to that file; `desfazerTurno` passes an empty
        // optional to name no limit.
        const std::optional<QStringList> somente = QStringList{caminho};
        const ResultadoDeRestauracao resultado = co_await servicos::ferramentas().desfazerCheckpoint(
            r.zona, r.checkpoint, conversaId, r.projeto, somente);
        // Asked after the restore, on the same shared checkpoint, so the answer reflects what was
        // just undone. The record becomes "desfeita" only when this says that nothing is left to
        // undo; until then rejecting one file leaves the stage alone.
        const bool resta = r.checkpoint->podeDesfazer();
        const std::function<void(Json&)> mudar = [&](Json& registro) {
            // Success adds to the evidence and failure adds to the pending items. Both lists keep
            // what they already held, so several rejections of single files build up a history in
            // the record.
            if (resultado.concluiu()) {
                registro["evidencias"] = listaJson(textos(registro, "evidencias")
                                                   << u"Alteração rejeitada pela pessoa: "_s + caminho);
                if (!resta) registro["etapa"] = "desfeita";
            } else {
                // The real cause: a change after the turn, or the failure the restore met.
                QStringList pendencias = textos(registro, "pendencias");
                if (!resultado.conflitos.isEmpty())
                    pendencias << u"Não restaurei "_s + caminho + u" porque ele mudou depois do turno."_s;
                for (const QString& erro : resultado.erros)
                    pendencias << u"Não restaurei "_s + caminho + u": "_s + erro;
                registro["pendencias"] = listaJson(pendencias);
            }
        };
        // Reached for a failed restore as well, so its reasons are stored in the message. An
        // exception from the steps above skips it and leaves the message untouched.
        co_await gravarRevisao(this, &_anfitriao, r, mudar);
        co_return resultado;
    };
    co_return co_await noContextoDaRevisao<ResultadoDeRestauracao>(&_anfitriao, conversaId, true, acao);
}

QCoro::Task<> RevisaoDeAlteracoes::aceitarArquivo(QString conversaId, QString mensagemId, QString caminho) {
    std::function<QCoro::Task<>()> acao = [this, conversaId, mensagemId, caminho]() -> QCoro::Task<> {
        exigirRevisaoLivre(_anfitriao, conversaId);
        Revisao r = co_await revisaoDe(&_anfitriao, conversaId, mensagemId, false);
        // Returns where the accepted file lives now. If that equals `caminho`, both path rewrites
        // below return at once and only the evidence line is added.
        const QString onde = co_await servicos::ferramentas().aceitarArquivoDoCheckpoint(
            r.zona, r.checkpoint, caminho, conversaId, r.projeto);
        // An area's file now lives at its destination: the message says so.
        rebasearArquivoAceito(*r.mensagem, caminho, onde);
        // The message was rewritten just before, and `gravarRevisao` builds the record from that
        // message. The evidence is appended after the diary is rewritten and names the
        // destination, not the path the file had when the turn wrote it.
        const std::function<void(Json&)> mudar = [&](Json& registro) {
            rebasearDiario(registro, caminho, onde);
            registro["evidencias"] = listaJson(textos(registro, "evidencias")
                                               << u"Alteração aceita e persistida pela pessoa: "_s + onde);
        };
        co_await gravarRevisao(this, &_anfitriao, r, mudar);
    };
    co_await noContextoDaRevisao<void>(&_anfitriao, conversaId, true, acao);
}

QCoro::Task<> RevisaoDeAlteracoes::aceitarTodasAsAlteracoes(QString conversaId, QString mensagemId) {
    std::function<QCoro::Task<>()> acao = [this, conversaId, mensagemId]() -> QCoro::Task<> {
        exigirRevisaoLivre(_anfitriao, conversaId);
        Revisao r = co_await revisaoDe(&_anfitriao, conversaId, mensagemId, false);
        co_await servicos::ferramentas().aceitarTodosDoCheckpoint(r.zona, r.checkpoint, conversaId,
                                                                  r.projeto);
        // Adds no evidence text, but the save is still needed: it is what stores the checkpoint
        // after the acceptance, along with the new update times.
        const std::function<void(Json&)> nada = [](Json&) {};
        co_await gravarRevisao(this, &_anfitriao, r, nada);
    };
    co_await noContextoDaRevisao<void>(&_anfitriao, conversaId, true, acao);
}

// Undoes the files of the checkpoint and then adds to the errors what commands changed without a
// stored copy. The file restore may succeed in full and the turn still not count as undone because
// of such a command.
QCoro::Task<ResultadoDeRestauracao> RevisaoDeAlteracoes::desfazerTurno(QString conversaId, QString mensagemId) {
    std::function<QCoro::Task<ResultadoDeRestauracao>()> acao =
        [this, conversaId, mensagemId]() -> QCoro::Task<ResultadoDeRestauracao> {
        exigirRevisaoLivre(_anfitriao, conversaId);
        Revisao r = co_await revisaoDe(&_anfitriao, conversaId, mensagemId, true);
        // A command of the answer that still runs in the background has nothing kept yet: the
        // answer is undone once it ended.
        if (servicos::checkpointsComandos().pendentesDoTurno(mensagemId) > 0)
            throw ErroDeEstado(idioma::t(u"Um comando desta resposta ainda roda em segundo plano. Espere ele "
                                         u"terminar antes de desfazer a resposta."_s));
        const std::optional<QStringList> todos;
        // Not const, because the command checks below append to `erros`. They must do so before
        // `mudar` calls `concluiu()`, which decides between the two outcomes on the completed
        // result.
        ResultadoDeRestauracao resultado = co_await servicos::ferramentas().desfazerCheckpoint(
            r.zona, r.checkpoint, conversaId, r.projeto, todos);
        // A command that ended without its capture (stopped, or the program closed while it
        // ran) changed files no checkpoint holds: the undo is not complete.
        if (r.projeto) {
            // The commands are looked up by account and project together. The account is trimmed
            // and put in lower case, so " Ana " is searched as "ana". Without loaded preferences
            // it is empty, and both lookups are skipped.
            EscopoCheckpointComando doProjeto;
            doProjeto.conta = servicos::store().preferenciasCarregadas()
                                  ? servicos::store().contaLocal().trimmed().toLower()
                                  : QString();
            doProjeto.projeto = *r.projeto;
            if (!doProjeto.conta.isEmpty() && servicos::checkpointsComandos().semCapturaDoTurno(doProjeto, mensagemId) > 0)
                resultado.erros << idioma::t(u"Um comando desta resposta terminou sem checkpoint; o que ele mudou "
                                             u"não foi desfeito."_s);
            // What a captured command changed without a checkpoint of it stays as it is.
            const QStringList naoGuardados =
                doProjeto.conta.isEmpty()
                    ? QStringList()
                    : servicos::checkpointsComandos().naoGuardadosDoTurno(doProjeto, mensagemId);
            if (!naoGuardados.isEmpty())
                resultado.erros
                    << idioma::t(u"Um comando desta resposta mudou arquivos que o checkpoint não guarda "
                                 u"(segredos, caminhos sensíveis ou ignorados pelo Git); eles não foram "
                                 u"restaurados: %1"_s)
                           .arg(naoGuardados.join(u", "_s));
        }
        // Unlike the undo of a single file, this replaces the pending items instead of adding to
        // them: the outcome covers the whole turn, so earlier entries give way. Success leaves the
        // list empty.
        const std::function<void(Json&)> mudar = [&](Json& registro) {
            if (resultado.concluiu()) {
                registro["etapa"] = "desfeita";
                registro["pendencias"] = Json::array();
                registro["evidencias"] = listaJson(textos(registro, "evidencias")
                                                   << QString::number(resultado.restaurados.size()) +
                                                          u" arquivo(s) restaurado(s) pela pessoa."_s);
            } else {
                registro["etapa"] = "bloqueada";
                QStringList pendencias;
                // Conflicts become one counted sentence and the errors follow one by one: 2
                // conflicts and 1 error give two pending items. Without conflicts only the errors
                // are listed.
                if (!resultado.conflitos.isEmpty())
                    pendencias << u"Não sobrescrevi "_s + QString::number(resultado.conflitos.size()) +
                                      u" arquivo(s) que mudaram depois do turno."_s;
                pendencias << resultado.erros;
                registro["pendencias"] = listaJson(pendencias);
            }
        };
        co_await gravarRevisao(this, &_anfitriao, r, mudar);
        co_return resultado;
    };
    co_return co_await noContextoDaRevisao<ResultadoDeRestauracao>(&_anfitriao, conversaId, true, acao);
}

// Only looks at a file, so it passes false for `exigirLivre` and works while an answer of the
// conversation runs. The account and owner checks still apply on both sides, and neither the
// message nor its record is saved.
QCoro::Task<ArquivoParaRevisao> RevisaoDeAlteracoes::revisarArquivo(QString conversaId, QString mensagemId,
                                                                    QString caminho) {
    AnfitriaoDaRevisao* e = &_anfitriao;
    std::function<QCoro::Task<ArquivoParaRevisao>()> acao = [e, conversaId, mensagemId,
                                                             caminho]() -> QCoro::Task<ArquivoParaRevisao> {
        Revisao r = co_await revisaoDe(e, conversaId, mensagemId, false);
        if (!r.checkpoint->arquivo(caminho))
            throw ErroDeEstado(idioma::t(u"Arquivo fora deste checkpoint."_s));
        co_return co_await ferramentas::revisarArquivoDoCheckpoint(
            servicos::ferramentas(), r.zona, r.checkpoint, caminho, conversaId, r.projeto);
    };
    co_return co_await noContextoDaRevisao<ArquivoParaRevisao>(e, conversaId, false, acao);
}

QCoro::Task<ResultadoDeRestauracao> RevisaoDeAlteracoes::desfazerHunk(QString conversaId, QString mensagemId,
                                                                      QString caminho, int hunk) {
    AnfitriaoDaRevisao* e = &_anfitriao;
    std::function<QCoro::Task<ResultadoDeRestauracao>()> acao =
        [this, e, conversaId, mensagemId, caminho, hunk]() -> QCoro::Task<ResultadoDeRestauracao> {
        exigirRevisaoLivre(*e, conversaId);
        Revisao r = co_await revisaoDe(e, conversaId, mensagemId, false);
        // Only the path is checked here; `hunk` goes to the tool as it came, and an exception from
        // there passes through before anything is saved.
        if (!r.checkpoint->arquivo(caminho))
            throw ErroDeEstado(idioma::t(u"Arquivo fora deste checkpoint."_s));
        const ResultadoDeRestauracao resultado = co_await ferramentas::desfazerHunkDoCheckpoint(
            servicos::ferramentas(), r.zona, r.checkpoint, caminho, hunk, conversaId, r.projeto);
        // Read after the tool has changed the shared checkpoint, as with a whole file: rejecting a
        // hunk marks the answer "desfeita" only if nothing else can be undone.
        const bool resta = r.checkpoint->podeDesfazer();
        const std::function<void(Json&)> mudar = [&](Json& registro) {
            if (resultado.concluiu()) {
                registro["evidencias"] = listaJson(textos(registro, "evidencias")
                                                   << u"Trecho rejeitado pela pessoa em "_s + caminho + u'.');
                if (!resta) registro["etapa"] = "desfeita";
            } else {
                // Only the errors are carried over, after the pending items already there; the
                // conflict list has no sentence of its own here.
                registro["pendencias"] = listaJson(textos(registro, "pendencias") << resultado.erros);
            }
        };
        co_await gravarRevisao(this, e, r, mudar);
        co_return resultado;
    };
    co_return co_await noContextoDaRevisao<ResultadoDeRestauracao>(e, conversaId, true, acao);
}

QCoro::Task<> RevisaoDeAlteracoes::aceitarHunk(QString conversaId, QString mensagemId, QString caminho,
                                               int hunk) {
    AnfitriaoDaRevisao* e = &_anfitriao;
    std::function<QCoro::Task<>()> acao = [this, e, conversaId, mensagemId, caminho, hunk]() -> QCoro::Task<> {
        exigirRevisaoLivre(*e, conversaId);
        Revisao r = co_await revisaoDe(e, conversaId, mensagemId, false);
        if (!r.checkpoint->arquivo(caminho))
            throw ErroDeEstado(idioma::t(u"Arquivo fora deste checkpoint."_s));
        co_await ferramentas::aceitarTrechoDoCheckpoint(servicos::ferramentas(), r.zona, r.checkpoint,
                                                        caminho, hunk, conversaId, r.projeto);
        // Accepting a hunk leaves no evidence line. Its trace is the checkpoint, which
        // `gravarRevisao` writes back into the record.
        const std::function<void(Json&)> nada = [](Json&) {};
        co_await gravarRevisao(this, e, r, nada);
    };
    co_await noContextoDaRevisao<void>(e, conversaId, true, acao);
}

// Gives a folder only for a project that is found in the catalogue and is neither remote nor on
// the network, since the git command later runs as a local process in it. A missing conversation
// or a blank project name gives no value, not an error.
QCoro::Task<std::optional<QString>> RevisaoDeAlteracoes::pastaGitDaRevisao(QString conversaId) {
    std::optional<Conversation> conversa = _anfitriao.conversaSeAberta(conversaId);
    if (!conversa) conversa = co_await servicos::db().getConversation(conversaId);
    if (!conversa || conversa->projeto.trimmed().isEmpty()) co_return std::nullopt;
    const auto projeto = servicos::projetos().porNome(conversa->projeto.trimmed());
    if (!projeto || projeto->remoto() || projeto->naRede()) co_return std::nullopt;
    co_return projeto->caminho;
}

// Git information is optional for the review, so each way of failing here ends in an empty
// optional and the caller never has to handle a git error.
QCoro::Task<std::optional<QString>> RevisaoDeAlteracoes::contextoGitDaRevisao(QString conversaId) {
    const std::optional<QString> pasta = co_await pastaGitDaRevisao(conversaId);
    if (!pasta) co_return std::nullopt;
    // Through the hardened runner: the repository's fsmonitor, hooks or filters never run.
    const QStringList args{u"status"_s, u"--short"_s, u"--branch"_s};
    const QMap<QString, QString> nada;
    ResultadoDeProcesso r;
    try {
        r = co_await git_paralelo::executarGitLocalCom(u"git"_s, args, *pasta, nada, 3'000);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    // A partial answer is worse than none: cut output could hide changed files, and invalid UTF-8
    // could garble their names. A non-zero exit covers a folder that is not a repository.
    if (r.codigo != 0 || r.saidaGitTruncada || r.utf8GitInvalido) co_return std::nullopt;
    // Trimming the ends keeps the column layout of the file lines, because the "##" line comes
    // first and takes the leading edge.
    const QString saida = r.saida.trimmed();
    if (saida.isEmpty()) co_return std::nullopt;
    co_return saida;
}
