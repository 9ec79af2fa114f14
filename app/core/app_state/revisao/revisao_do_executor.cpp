/*
 * Answers a panel's review request by checking it, finding the checkpoint it names, and handing
 * the work to function fields that `sobreARevisao` fills with calls to the review service.
 * `executar` dispatches on the request's "operation": the approval mode is answered at once, while
 * the other operations first load the conversation's checkpoints and then narrow to one answer,
 * one file and one hunk. The guard runs again after the waits for data and before a change,
 * because the account or the conversation may have changed in between. Refusals travel as
 * exceptions carrying a short code, which `respostaDeFalha` turns into the error answer.
 */
#include "core/app_state/revisao/revisao_do_executor.h"

#include "core/app_state/revisao/revisao_de_alteracoes.h"
#include "core/app_state/servicos.h"
#include "core/nucleo/cerca.h"
#include "core/projetos/arquivos_do_executor.h"
#include "data/store.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void recusar(const char* codigo) {
    throw json::ErroDeFormato(codigo);
}

// The code of a format error ("FormatException: <code>").
QString codigoDe(const json::ErroDeFormato& e) {
    // The prefix is cut only at the start of the text, so "FormatException: review_busy" becomes
    // "review_busy" and a text without it passes unchanged.
    QString t = QString::fromUtf8(e.what());
    const QString prefixo = u"FormatException: "_s;
    if (t.startsWith(prefixo)) t = t.mid(prefixo.size());
    return t;
}

// An answer kept together with its parsed checkpoint, so that the later steps need not read the
// task record again.
struct Carregado {
    Message mensagem;
    CheckpointDoTurno checkpoint;
};

// Reads the checkpoint through the JSON form of the task record. An answer without a record,
// without a "checkpoint" field or with one that does not parse gives none, and the caller drops it
// from the list.
std::optional<Carregado> checkpointDe(const Message& m) {
    if (!m.execucao) return std::nullopt;
    const Json registro = m.execucao->toJson();
    const Json* c = json::campo(registro, "checkpoint");
    if (!c) return std::nullopt;
    std::optional<CheckpointDoTurno> checkpoint = CheckpointDoTurno::deJson(*c);
    if (!checkpoint) return std::nullopt;
    return Carregado{m, std::move(*checkpoint)};
}

// A restored file counts as rejected even when its review still says "aceita", so the order of the
// tests matters. A review value not tested here falls through to "pending".
QString situacaoDe(const ArquivoDoCheckpoint& a) {
    if (a.restaurado || a.revisao == u"rejeitada") return u"rejected"_s;
    if (a.revisao == u"aceita") return u"accepted"_s;
    if (a.revisao == u"parcial") return u"partial"_s;
    return u"pending"_s;
}

// The panel gets three kinds of line only: the arrival side of a moved line is shown as an
// addition and its departure side as a removal.
QString tipoDe(TipoLinhaDoDiff t) {
    switch (t) {
    case TipoLinhaDoDiff::adicionada:
    case TipoLinhaDoDiff::movidaPara:
        return u"add"_s;
    case TipoLinhaDoDiff::removida:
    case TipoLinhaDoDiff::movidaDe:
        return u"remove"_s;
    case TipoLinhaDoDiff::contexto:
        break;
    }
    return u"context"_s;
}

Json respostaBase(const QString& operacao) {
    Json j = Json::object();
    j["ok"] = true;
    j["operation"] = json::js(operacao);
    return j;
}

} // namespace

// Both the listing and the lookup of a requested path go through here, so a file that cannot be
// listed cannot be matched either. The sensitivity test runs on the normalised form, the same one
// `executar` compares with.
std::optional<QString> RevisaoDoExecutor::_relativo(const ArquivoDoCheckpoint& arquivo) const {
    const QString bruto = arquivo.caminhoDestino.isEmpty() ? arquivo.caminho : arquivo.caminhoDestino;
    // The names as written (a Windows root matches in any case).
    const std::optional<QString> sob =
        nucleo::Cerca::abaixo(projeto.caminho, bruto, nucleo::grafiaDe(projeto.caminho));
    // "." is the project folder itself, which is not a file to review.
    if (!sob || *sob == u".") return std::nullopt;
    const QString rel = ArquivosDoExecutor::normalizarRelativo(*sob);
    if (rel.isEmpty() || ArquivosDoExecutor::sensivel(rel)) return std::nullopt;
    return rel;
}

// Every successful answer leaves through here. The guard runs once more so that data gathered for
// the former account is not handed out, and the size is measured on the serialised bytes: 409,600
// pass, 409,601 are refused.
Json RevisaoDoExecutor::_conferir(Json resposta) const {
    if (guarda) guarda();
    if (json::bytes(resposta).size() > kBytesDaResposta) recusar("review_too_large");
    return resposta;
}

// The object must outlive the returned task, since the fields are read again after each wait.
// `pedido` is taken by value, which keeps the pointers into its JSON valid across those waits.
QCoro::Task<Json> RevisaoDoExecutor::executar(Json pedido) {
    if (guarda) guarda();
    // Only an explicit denial stops the request here; other permission values go on, as does a
    // missing callback.
    if (permissaoDeArquivos && permissaoDeArquivos() == Permissao::negar) recusar("files_permission_denied");
    if (!pedido.is_object()) recusar("invalid_review_request");
    const Json* operacaoJson = json::campo(pedido, "operation");
    // A missing or non-text operation becomes an empty string, which the list of known operations
    // refuses further down.
    const QString operacao = operacaoJson && operacaoJson->is_string() ? json::qs(*operacaoJson) : QString();

    if (operacao == u"review.approvalMode"_s) {
        // Without "enabled" the request is a plain read of the mode.
        if (const Json* ligado = json::campo(pedido, "enabled")) {
            if (!ligado->is_boolean()) recusar("invalid_review_request");
            const bool quer = ligado->get<bool>();
            // The person's own brake is released on this computer only.
            if (!quer && lerModoDeAprovacao && lerModoDeAprovacao()) recusar("approval_mode_local_only");
            if (guarda) guarda();
            // Only `true` is ever written. A request for `false` while the mode is already off
            // changes nothing and simply reports the state.
            if (quer && gravarModoDeAprovacao) co_await gravarModoDeAprovacao(true);
        }
        Json j = respostaBase(operacao);
        // The mode is read again after the write, so the answer shows what the store holds and not
        // what was asked for.
        j["enabled"] = lerModoDeAprovacao && lerModoDeAprovacao();
        co_return _conferir(std::move(j));
    }
    static const QStringList conhecidas = {u"review.checkpoints"_s, u"review.file"_s,      u"review.acceptHunk"_s,
                                           u"review.rejectHunk"_s,  u"review.acceptAll"_s, u"review.rejectAll"_s};
    // Unknown operations are refused before the checkpoints are loaded.
    if (!conhecidas.contains(operacao)) recusar("operation_not_allowed");

    // No co_await inside a conditional expression: compilers get its lifetimes wrong.
    QList<Message> mensagens;
    if (carregarCheckpoints) mensagens = co_await carregarCheckpoints();
    // The load may have waited, so the account and the busy state are checked again before its
    // result is used.
    if (guarda) guarda();
    QList<Carregado> carregados;
    for (const Message& m : mensagens)
        if (std::optional<Carregado> c = checkpointDe(m)) carregados << std::move(*c);

    if (operacao == u"review.checkpoints"_s) {
        // Set when there are more than 40 checkpoints, and also below when one of those listed has
        // more than 200 files that can be shown.
        bool truncado = carregados.size() > kCheckpoints;
        Json lista = Json::array();
        for (qsizetype i = 0; i < std::min<qsizetype>(carregados.size(), kCheckpoints); ++i) {
            const Carregado& c = carregados[i];
            Json arquivos = Json::array();
            int listados = 0;
            for (const ArquivoDoCheckpoint& a : c.checkpoint.arquivos) {
                const std::optional<QString> rel = _relativo(a);
                if (!rel) continue;
                // The limit is tested after the filter, so hidden files do not count: 200 visible
                // files plus 5 hidden ones are not truncated, while a 201st visible one is.
                if (listados >= kArquivos) {
                    truncado = true;
                    break;
                }
                Json f = Json::object();
                f["path"] = json::js(*rel);
                f["status"] = json::js(situacaoDe(a));
                f["changed"] = a.mudou();
                f["restored"] = a.restaurado;
                f["isolated"] = !a.caminhoDestino.isEmpty();
                arquivos.push_back(std::move(f));
                ++listados;
            }
            Json e = Json::object();
            e["messageId"] = json::js(c.mensagem.id);
            e["createdAt"] = c.checkpoint.criadoEm;
            e["state"] = json::js(c.checkpoint.estado);
            e["canUndo"] = c.checkpoint.podeDesfazer();
            e["files"] = std::move(arquivos);
            lista.push_back(std::move(e));
        }
        Json j = respostaBase(operacao);
        j["checkpoints"] = std::move(lista);
        j["truncated"] = truncado;
        co_return _conferir(std::move(j));
    }

    const Json* idJson = json::campo(pedido, "messageId");
    const QString mensagemId = idJson && idJson->is_string() ? json::qs(*idJson) : QString();
    // Points into `carregados`, which must not be changed from here on.
    const Carregado* alvo = nullptr;
    for (const Carregado& c : std::as_const(carregados))
        if (!mensagemId.isEmpty() && c.mensagem.id == mensagemId) {
            alvo = &c;
            break;
        }
    // An empty id, an unknown one and an answer whose checkpoint could not be read all end in the
    // same refusal.
    if (!alvo) recusar("review_unavailable");

    if (operacao == u"review.acceptAll"_s || operacao == u"review.rejectAll"_s) {
        // Here the limit counts all the checkpoint's files, hidden ones included, because the
        // operation acts on the whole turn. For the same reason a single file outside the project
        // or sensitive refuses the request, where the listing would just skip it.
        if (alvo->checkpoint.arquivos.size() > kArquivos) recusar("review_too_large");
        for (const ArquivoDoCheckpoint& a : alvo->checkpoint.arquivos)
            if (!_relativo(a)) recusar("sensitive_path");
        if (guarda) guarda();
        if (operacao == u"review.acceptAll"_s) {
            if (aceitarTurno) co_await aceitarTurno(mensagemId);
        } else if (rejeitarTurno) {
            co_await rejeitarTurno(mensagemId);
        }
        co_return _conferir(respostaBase(operacao));
    }

    const Json* caminhoJson = json::campo(pedido, "path");
    if (!caminhoJson || !caminhoJson->is_string()) recusar("invalid_review_request");
    // Normalised the same way as in `_relativo`, otherwise two spellings of one path would not
    // compare equal.
    const QString relativo = ArquivosDoExecutor::normalizarRelativo(json::qs(*caminhoJson));
    if (ArquivosDoExecutor::sensivel(relativo)) recusar("sensitive_path");
    const ArquivoDoCheckpoint* arquivo = nullptr;
    // Two checkpoint entries can lead to the same relative path; the request would then be
    // ambiguous, so anything but exactly one match is refused.
    int iguais = 0;
    for (const ArquivoDoCheckpoint& a : alvo->checkpoint.arquivos)
        if (_relativo(a) == relativo) {
            arquivo = &a;
            ++iguais;
        }
    if (iguais != 1 || relativo.isEmpty()) recusar("review_unavailable");
    // The review service is given the path recorded in the checkpoint, not the relative one from
    // the panel nor the destination path.
    const QString caminho = arquivo->caminho;
    const bool todoAceito = arquivo->revisao == u"aceita";
    const QStringList aceitos = arquivo->trechosAceitos;
    ArquivoParaRevisao revisao;
    if (revisarArquivo) revisao = co_await revisarArquivo(mensagemId, caminho);
    if (guarda) guarda();
    // Without a diff the list is empty: the file view then shows no hunks, and a hunk operation is
    // refused because no id can match.
    const QList<HunkDoDiff> trechos = revisao.diff ? revisao.diff->hunks : QList<HunkDoDiff>{};

    if (operacao == u"review.file"_s) {
        // The lines of all hunks are added up before any JSON is built. A file over either limit
        // is refused whole, not cut short, so 10,000 lines pass and 10,001 do not.
        qsizetype linhas = 0;
        for (const HunkDoDiff& h : trechos)
            linhas += h.linhas.size();
        if (trechos.size() > kTrechos || linhas > kLinhas) recusar("review_too_large");
        Json lista = Json::array();
        for (const HunkDoDiff& h : trechos) {
            Json hj = Json::object();
            hj["id"] = h.id;
            hj["header"] = json::js(h.cabecalho());
            // Accepted hunks are remembered by a key computed from the hunk, not by its numeric
            // id; accepting the whole file marks all of them.
            hj["accepted"] = todoAceito || aceitos.contains(RevisaoDoCheckpoint::chaveDoTrecho(h));
            hj["canReject"] = true;
            Json ls = Json::array();
            for (const LinhaDoDiff& l : h.linhas) {
                Json lj = Json::object();
                lj["kind"] = json::js(tipoDe(l.tipo));
                lj["text"] = json::js(l.texto);
                ls.push_back(std::move(lj));
            }
            hj["lines"] = std::move(ls);
            lista.push_back(std::move(hj));
        }
        Json j = respostaBase(operacao);
        j["messageId"] = json::js(mensagemId);
        j["path"] = json::js(relativo);
        j["binary"] = revisao.binario;
        j["conflict"] = revisao.conflito;
        // Viewing a file in conflict still succeeds and reports the conflict as data, whereas
        // accepting or rejecting one of its hunks is refused.
        j["reason"] = revisao.conflito ? "review_conflict" : "";
        j["beforeBytes"] = revisao.bytesAntes;
        j["afterBytes"] = revisao.bytesDepois;
        j["hunks"] = std::move(lista);
        co_return _conferir(std::move(j));
    }

    // One hunk.
    if (revisao.conflito) recusar("review_conflict");
    const Json* trechoJson = json::campo(pedido, "hunkId");
    if (!trechoJson || !trechoJson->is_number_integer()) recusar("invalid_review_request");
    // Read as 64 bits and matched against the existing ids before it is narrowed to int. Narrowed
    // first, 4294967297 would become 1 and could select a real hunk.
    const qint64 trecho = trechoJson->get<qint64>();
    const bool existe = std::any_of(trechos.begin(), trechos.end(), [trecho](const HunkDoDiff& h) { return h.id == trecho; });
    if (!existe) recusar("invalid_review_request");
    if (guarda) guarda();
    if (operacao == u"review.acceptHunk"_s) {
        if (aceitarTrecho) co_await aceitarTrecho(mensagemId, caminho, int(trecho));
    } else if (operacao == u"review.rejectHunk"_s) {
        if (rejeitarTrecho) co_await rejeitarTrecho(mensagemId, caminho, int(trecho));
    } else {
        recusar("operation_not_allowed");
    }
    co_return _conferir(respostaBase(operacao));
}

// Rethrows the failure to sort it by type, so `falha` must hold an exception: rethrowing a null
// pointer is undefined behaviour.
Json RevisaoDoExecutor::respostaDeFalha(std::exception_ptr falha) {
    Json j = Json::object();
    j["ok"] = false;
    try {
        std::rethrow_exception(falha);
    } catch (const json::ErroDeFormato& e) {
        j["error"] = json::js(codigoDe(e));
    } catch (...) {
        // The text of any other exception stays out of the answer; the panel learns only this
        // general code.
        j["error"] = "executor_failed";
    }
    return j;
}

namespace revisao_do_executor {

// The returned object keeps a plain pointer to `revisao`, which must therefore outlive it, and its
// own copies of the conversation id and the callbacks.
RevisaoDoExecutor sobreARevisao(RevisaoDeAlteracoes& revisao, Projeto projeto, QString conversaId,
                                std::function<bool()> contaConfere, std::function<bool()> conversaOcupada,
                                std::function<Permissao()> permissaoDeArquivos) {
    RevisaoDoExecutor r;
    r.projeto = std::move(projeto);
    r.guarda = [contaConfere, conversaOcupada] {
        // The account is tested first, so a changed account is reported as such even while an
        // answer is running. A callback left empty skips its test.
        if (contaConfere && !contaConfere()) throw json::ErroDeFormato("account_changed");
        if (conversaOcupada && conversaOcupada()) throw json::ErroDeFormato("review_busy");
    };
    RevisaoDeAlteracoes* s = &revisao;
    r.carregarCheckpoints = [s, conversaId]() { return s->checkpointsDaConversa(conversaId); };
    r.revisarArquivo = [s, conversaId](QString m, QString c) { return s->revisarArquivo(conversaId, m, c); };
    r.aceitarTrecho = [s, conversaId](QString m, QString c, int h) { return s->aceitarHunk(conversaId, m, c, h); };
    r.rejeitarTrecho = [s, conversaId](QString m, QString c, int h) -> QCoro::Task<> {
        const ResultadoDeRestauracao feito = co_await s->desfazerHunk(conversaId, m, c, h);
        // The service returns an incomplete undo instead of throwing it. It becomes an exception
        // here, since `executar` would otherwise answer "ok" for a hunk that was not undone.
        if (!feito.concluiu()) throw json::ErroDeFormato("review_conflict");
    };
    r.aceitarTurno = [s, conversaId](QString m) { return s->aceitarTodasAsAlteracoes(conversaId, m); };
    r.rejeitarTurno = [s, conversaId](QString m) -> QCoro::Task<> {
        const ResultadoDeRestauracao feito = co_await s->desfazerTurno(conversaId, m);
        // As with a single hunk, a turn undone only in part must not be reported as done.
        if (!feito.concluiu()) throw json::ErroDeFormato("review_conflict");
    };
    r.lerModoDeAprovacao = [] { return servicos::store().aprovarAntesDeGravar(); };
    r.gravarModoDeAprovacao = [](bool ligado) -> QCoro::Task<> {
        co_await servicos::store().setAprovarAntesDeGravar(ligado);
    };
    r.permissaoDeArquivos = std::move(permissaoDeArquivos);
    return r;
}

} // namespace revisao_do_executor
