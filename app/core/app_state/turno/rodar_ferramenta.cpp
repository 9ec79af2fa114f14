// The tool runner of a turn: runs one call the model asked for, keeps the task's
// journal and completion record in step, never repeats an effect already confirmed,
// generates images for the answer and tells the worker's task and the event bus what
// each call did.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/escuta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/documentos/imagem_compacta.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/geracao_midia.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/registros/ids.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "core/turno/conclusao_tarefa.h"
#include "llm/openai_compat.h"
#include "llm/registry.h"

#include <cxxabi.h>
#include <memory>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

// Compared exactly, case included, by _gerarImagemNoTurno. A size outside this list falls back to
// the first entry, "auto".
const QStringList kTamanhosDeImagem = {QStringLiteral("auto"), QStringLiteral("1024x1024"),
                                       QStringLiteral("1536x1024"), QStringLiteral("1024x1536")};

// Test runs and shell commands are reported as tests, every other tool as a plain step.
bool contaComoTeste(const QString& nome) {
    // "test" matches anywhere in the name in any case, so "RunTests" counts, while the two command
    // names must match exactly. The answer only picks which event is reported and does not change
    // how the tool runs.
    return nome.toLower().contains(u"test") || nome == u"rodar_comando" || nome == u"rodar_em_segundo_plano";
}

// The type name of the exception being handled, for the failure event; call only
// inside a catch block.
QString classeDoErroAtual() {
    // Null when no exception is being handled, and the name then stays empty.
    const std::type_info* tipo = abi::__cxa_current_exception_type();
    if (!tipo) return {};
    int estado = 0;
    // The demangler allocates its buffer with malloc, so it must be released with free and not
    // delete. When demangling fails, the raw type name is returned instead.
    std::unique_ptr<char, void (*)(void*)> nome(abi::__cxa_demangle(tipo->name(), nullptr, nullptr, &estado),
                                                std::free);
    return QString::fromUtf8(estado == 0 && nome ? nome.get() : tipo->name());
}

// The turn is taken by reference and is not kept alive here, so callers must await this at once
// while they hold their own shared pointer to it.
QCoro::Task<> emitirDaFerramenta(const Turno& t, TipoEventoLumora tipo, Json dados, QString tarefaId) {
    EventoLumora evento;
    evento.tipo = tipo;
    evento.conversaId = t.conversa.id;
    evento.tarefaId = std::move(tarefaId);
    evento.dados = std::move(dados);
    evento.quando = app_state::nowMs();
    co_await servicos::eventosLumora().emitir(t.zona, std::move(evento));
}

} // namespace

// Runs one call from start to reply. A refusal by profile or a reused result returns early as a
// normal reply; an exception is first recorded and then thrown again. The turn is held by value,
// so it outlives every suspension even if the session drops it meanwhile.
QCoro::Task<RespostaFerramenta> MotorDoTurno::_rodarFerramenta(std::shared_ptr<Turno> t, PedidoFerramenta p,
                                                               std::function<void()> validarDono, Zona zona) {
    Q_UNUSED(validarDono)
    auto sessao = t->sessao;
    sessao->sincronizar();
    // A reference into the turn, not a copy: the record and image status changed through it are
    // what repaints show and what each later save copies.
    Message& m = *t->placeholder;
    const bool codigo = _anfitriao.ajustes().modoCodigoDe(t->conversa, t->zona);
    const QString conversaId = t->conversa.id;
    const QString nome = p.nome;
    Tarefas& tarefas = servicos::tarefas();
    // Only a background conversation looks up a task. Elsewhere the task is empty, so the profile
    // check is skipped and events go out with an empty task id.
    const std::optional<Tarefa> tarefa =
        t->conversa.segundoPlano ? tarefas.porConversaFilha(conversaId) : std::nullopt;
    const QString tarefaId = tarefa ? tarefa->id : QString();

    // A worker runs only what its profile allows.
    if (tarefa && !tarefa->permiteFerramenta(nome)) {
        // This return comes before the start event and the journal, so a blocked call leaves only
        // this event. The refusal is a reply with ok false, not an exception, and it carries the
        // call's own id.
        co_await tarefas.registrarEventoDaConversaFilha(conversaId, QStringLiteral("ferramenta_bloqueada"),
                                                        QStringLiteral("Bloqueou ") + nome);
        RespostaFerramenta r;
        r.id = p.id;
        r.nome = nome;
        r.ok = false;
        r.saida = QStringLiteral("O perfil deste trabalhador não permite a ferramenta ") + nome + u'.';
        r.rotulo = QStringLiteral("Bloqueado pelo perfil: ") + nome;
        co_return r;
    }
    co_await tarefas.registrarEventoDaConversaFilha(conversaId, QStringLiteral("antes_ferramenta"),
                                                    QStringLiteral("Iniciou ") + nome);
    Json dadosAntes = Json{{"ferramenta", json::utf8(nome)}, {"modo", std::string(codigo ? "code" : "chat")}};
    co_await emitirDaFerramenta(*t, TipoEventoLumora::antesFerramenta, std::move(dadosAntes), tarefaId);

    // Whether the call is an effect: only effects are protected from running again.
    const bool efeito = ferramentas::chamadaTemEfeito(p);

    // The first call that is not a read (a change, a command not proven read-only, a
    // mission's first material action) opens the record, so its journal holds it.
    if (!t->modoPlano && !m.execucao && codigo) {
        // The first matching case wins: a call that protects files, then a material action inside
        // a mission, then any other effect. When none matches, the record stays unset and the next
        // call tries again; once set, it is not opened twice in the same message.
        const bool missao = servicos::missoesLongas().daConversa(t->conversa.id).has_value();
        if (ConclusaoDeterministica::protegeArquivos(p.nome, p.argumentos))
            m.execucao = ConclusaoDeterministica::iniciarPorAlteracao(
                app_state::nowMs(), t->textoDoPedido, !ConclusaoDeterministica::_alteracao(p.nome));
        else if (missao && ConclusaoDeterministica::material(p.nome))
            m.execucao =
                ConclusaoDeterministica::iniciarPorAcaoDaMissao(app_state::nowMs(), t->textoDoPedido);
        else if (efeito)
            m.execucao =
                ConclusaoDeterministica::iniciarPorAlteracao(app_state::nowMs(), t->textoDoPedido, true);
        // Saved before the tool runs, so the record is already in the database if the run is cut
        // short during the call.
        if (m.execucao) {
            co_await _sessoesDoTurno().persistirMensagemAgora(sessao, m);
            _sessoesDoTurno().agendarPintura(sessao);
        }
    }

    // An effect already confirmed is not repeated.
    const QString assinatura = retomada_duravel::assinaturaDuravel(p);
    // The lookup goes by the call's signature, not its id, because a repeated request arrives with
    // a new id. Everything needed from the stored result is copied into the new reply before the
    // first suspension, so later changes to the map cannot disturb it.
    if (const auto it = t->efeitosProtegidos.constFind(assinatura); it != t->efeitosProtegidos.constEnd()) {
        const RespostaFerramenta& antes = *it;
        RespostaFerramenta r;
        r.id = p.id;
        r.nome = p.nome;
        r.ok = antes.ok;
        r.detalhe = antes.detalhe;
        r.diferenca = antes.diferenca;
        r.diff = antes.diff;
        // A stored result may itself be not ok. Its text then goes back unchanged, without the
        // claim that the action was confirmed, and the label asks for a check before acting.
        r.saida = antes.ok
                      ? QStringLiteral("AÇÃO JÁ EXECUTADA E CONFIRMADA. Não repita. Resultado preservado: ") +
                            antes.saida
                      : antes.saida;
        r.rotulo = (antes.ok ? QStringLiteral("Preservado") : QStringLiteral("Conferir antes de agir")) +
                   QStringLiteral(": ") + (antes.rotulo.isEmpty() ? p.nome : antes.rotulo);
        if (m.execucao) {
            // Nothing runs between these two steps, so the journal entry is opened and closed
            // together and one save covers both.
            retomada_duravel::iniciarNoDiario(*m.execucao, p, app_state::nowMs(), r.rotulo, efeito);
            retomada_duravel::concluirNoDiario(*m.execucao, p, r, app_state::nowMs(), efeito);
            co_await _sessoesDoTurno().persistirMensagemAgora(sessao, m);
        }
        co_await tarefas.registrarEventoDaConversaFilha(conversaId, QStringLiteral("resultado_reutilizado"),
                                                        QStringLiteral("Reutilizou resultado confirmado"),
                                                        nome);
        co_return r;
    }

    if (m.execucao) {
        // Written and saved before the call, so an interruption midway leaves an entry that began
        // and never ended, instead of no trace of a possible effect.
        retomada_duravel::iniciarNoDiario(*m.execucao, p, app_state::nowMs(), ferramentas::rotuloEmCurso(p),
                                          efeito);
        co_await _sessoesDoTurno().persistirMensagemAgora(sessao, m);
    }

    RespostaFerramenta r;
    // C++ does not allow co_await inside a catch block, and the failure path must await saves and
    // events. The exception is therefore kept here and handled after the block.
    std::exception_ptr erro;
    QString classeDoErro;
    try {
        if (nome == u"gerar_imagem") {
            r = co_await _gerarImagemNoTurno(t, p, zona);
        } else {
            // These refusals are thrown inside the try, so they reach the journal and the failure
            // event like an error raised by the tool itself.
            if (codigo && servicos::store().aprovarAntesDeGravar() &&
                (p.nome == u"rodar_comando" || p.nome == u"rodar_em_segundo_plano"))
                throw ErroDeEstado(
                    idioma::t(QStringLiteral("Com aprovação prévia, use as ferramentas de arquivo. "
                                             "Comandos de terminal não oferecem aprovação por arquivo.")));
            // In code mode background commands are refused whatever the approval setting. With
            // approval on, the check above answers first with its own message.
            if (codigo && p.nome == u"rodar_em_segundo_plano")
                throw ErroDeEstado(
                    idioma::t(QStringLiteral("Comandos em segundo plano não oferecem revisão por "
                                             "resposta. Use um comando e aguarde sua conclusão.")));
            ContextoDeEdicao::conferir(zona);
            OpcoesDaChamada opcoes;
            opcoes.projeto = t->projetoEfetivo;
            opcoes.projetoEsperado = t->conversa.projeto;
            opcoes.turnoId = m.id;
            opcoes.checkpoint = t->checkpoint;
            // The callback shares ownership of the turn. Storing the new checkpoint there lets the
            // turn's next tool call start from it through the option set just above.
            opcoes.aoAtualizarCheckpoint = [t](CheckpointDoTurno c) -> QCoro::Task<> {
                t->checkpoint = std::move(c);
                co_return;
            };
            r = co_await servicos::ferramentas().atender(zona, p, t->conversa.id, std::move(opcoes));
        }
    } catch (...) {
        erro = std::current_exception();
        // The type name has to be read while the exception is still being handled; after the catch
        // block the runtime no longer reports it.
        classeDoErro = classeDoErroAtual();
    }
    // What a file tool left in safe mode's area shows on the record while the turn runs.
    if (nome == u"escrever_arquivo" || nome == u"editar_arquivo" || nome == u"aplicar_patch" ||
        nome == u"remover_arquivo")
        _agendarInspecaoDaArea(sessao, std::shared_ptr<Message>(t, &*t->placeholder), zona);
    if (erro) {
        // An error thrown before any image status was set, such as a missing description, leaves
        // nothing to mark. An error after the status reached "completed", for instance while
        // storing the file, turns it to "failed".
        if (nome == u"gerar_imagem" && m.geracaoAoVivo) {
            (*m.geracaoAoVivo)["state"] = "failed";
            _sessoesDoTurno().agendarPintura(sessao);
        }
        if (m.execucao) {
            // The journal closes an entry with a reply, and a call that threw has none, so one is
            // built from the error's text.
            RespostaFerramenta falhou;
            falhou.id = p.id;
            falhou.nome = p.nome;
            falhou.saida = QStringLiteral("Erro ao executar ") + p.nome + QStringLiteral(": ") +
                           depuracao::textoDoErro(erro);
            falhou.rotulo = QStringLiteral("Falhou: ") + p.nome;
            retomada_duravel::concluirNoDiario(*m.execucao, p, falhou, app_state::nowMs(), efeito);
            co_await _sessoesDoTurno().persistirMensagemAgora(sessao, m);
        }
        co_await tarefas.registrarEventoDaConversaFilha(conversaId, QStringLiteral("falha_ferramenta"),
                                                        QStringLiteral("Falhou ") + nome);
        Json dadosDaFalha = Json{{"ferramenta", json::utf8(nome)}, {"classe", json::utf8(classeDoErro)}};
        co_await emitirDaFerramenta(*t, TipoEventoLumora::falhaFerramenta, std::move(dadosDaFalha), tarefaId);
        // Thrown last, once the journal, task and bus have the failure. The caller receives the
        // original exception with its type intact.
        std::rethrow_exception(erro);
    }
    // A tool can also fail by returning ok false without throwing. That reply takes this path and
    // closes its entry here too.
    if (m.execucao) {
        retomada_duravel::concluirNoDiario(*m.execucao, p, r, app_state::nowMs(), efeito);
        co_await _sessoesDoTurno().persistirMensagemAgora(sessao, m);
    }
    // Failed calls and calls without effect are not protected, so this step does not stop the
    // model from trying them again.
    if (r.ok && efeito) {
        // The calls of the journal this turn resumed: a command among them stays protected.
        QSet<QString> anteriores;
        for (const RespostaFerramenta& antes : t->resultadosDoDiario)
            anteriores.insert(antes.id);
        retomada_duravel::protegerEfeito(t->efeitosProtegidos, assinatura, r, anteriores);
    }
    // A shell command that returns ok false is reported as "teste" with the text "Falhou
    // rodar_comando"; the separate failure event is kept for calls that threw.
    const bool teste = contaComoTeste(nome);
    co_await tarefas.registrarEventoDaConversaFilha(
        conversaId, teste ? QStringLiteral("teste") : QStringLiteral("depois_ferramenta"),
        (r.ok ? QStringLiteral("Concluiu ") : QStringLiteral("Falhou ")) + nome);
    Json dadosDoFim = Json{{"ferramenta", json::utf8(nome)}, {"ok", r.ok}};
    co_await emitirDaFerramenta(*t, teste ? TipoEventoLumora::teste : TipoEventoLumora::depoisFerramenta,
                                std::move(dadosDoFim), tarefaId);

    // A model that cannot see gets a note in place of the images.
    if (!r.imagens.isEmpty() &&
        !(t->perfil.supportsVision &&
          _anfitriao.ofertaDeFerramentas().capacidadeDoModeloEm(t->conversa, u"visao"_s)))
        r = r.semImagens();
    // Images are removed only after the journal and the protected effects received the reply, so
    // those steps worked from the full result.
    co_return r;
}

// Generates the picture, stores it and attaches it to the live answer. Errors are not caught here:
// _rodarFerramenta marks the status as failed and closes the journal.
QCoro::Task<RespostaFerramenta> MotorDoTurno::_gerarImagemNoTurno(std::shared_ptr<Turno> t,
                                                                  PedidoFerramenta p, Zona zona) {
    const std::shared_ptr<LlmTransport> transporte = registry::transportFor(t->perfil);
    // This raw pointer is valid only while the shared transport above lives, and that local stays
    // in the coroutine's frame through the generation.
    auto* openAi = dynamic_cast<OpenAiCompat*>(transporte.get());
    if (!openAi) throw ErroDeEstado(QStringLiteral("Este provedor não implementa geração de imagens."));
    const QString descricao = json::formaDeTexto(p.argumentos.value("prompt", Json())).trimmed();
    if (descricao.isEmpty()) throw json::ErroDeFormato("A ferramenta não informou a descrição da imagem.");
    // An unknown size is not an error: "512x512", for example, becomes "auto".
    QString tamanho = json::formaDeTexto(p.argumentos.value("size", Json()));
    if (!kTamanhosDeImagem.contains(tamanho)) tamanho = QStringLiteral("auto");

    ContextoDeEdicao::conferir(zona);
    auto sessao = t->sessao;
    Message& m = *t->placeholder;
    const QString mensagemId = m.id;
    // Set before the first suspension, so the answer shows a queued image at once. Each accepted
    // progress report later replaces this whole object.
    m.geracaoAoVivo =
        Json{{"kind", "image"},
             {"provenance", _anfitriao.provedores().ehDaCasa(t->perfil) ? "house_gpu" : "external"},
             {"state", "queued"}};
    _sessoesDoTurno().agendarPintura(sessao);

    // Progress counts only while the answer is still this turn's, under the same account.
    auto identidade = [this] {
        // The null character keeps the two ids apart: without it, "ab" with "c" and "a" with "bc"
        // would give the same identity.
        return _anfitriao.sessaoDaConta().idDaConta() + QChar(0) + servicos::store().contaLocal();
    };
    // The identity is captured when the callback is made, before generation starts, and compared
    // with a fresh one at each report.
    auto aoStatus = [this, t, sessao, mensagemId, identidade, antes = identidade()](const Json& status) {
        // When the visual state ends, the session's message id is cleared, so a late report no
        // longer matches and is dropped instead of repainting a finished answer.
        if (sessao->cancelada || sessao->mensagemId != mensagemId || identidade() != antes) return;
        t->placeholder->geracaoAoVivo = status;
        _sessoesDoTurno().agendarPintura(sessao);
    };
    const ImagemGerada imagem = co_await geracao_midia::gerarImagemObservavel(
        aoStatus, t->chave, true, t->modelo, descricao, t->perfil, tamanho, *openAi);
    (*m.geracaoAoVivo)["state"] = "completed";
    _sessoesDoTurno().agendarPintura(sessao);

    // The file is stored before the message mentions it, so a failure here leaves no part pointing
    // to a missing image.
    const imagem_compacta::ImagemGuardada guardada =
        co_await imagem_compacta::guardarImagemCompactada(imagem.bytes);
    models::OpcoesDaImagem opcoes;
    opcoes.sensitive = imagem.sensivel;
    opcoes.storage = QStringLiteral("local");
    // The turn may have moved on during the waits above, so the session is brought up to date
    // before the message's parts are read.
    sessao->sincronizar();
    QList<ContentPart> partes = m.parts;
    partes << ContentPart::image(guardada.mime, guardada.path, opcoes);
    m.parts = app_state::combinarTextoEMidias(t->textoDaResposta, partes);
    // This save cancels the pending partial one and waits for those already queued, so an older
    // copy without the image cannot be written over it.
    co_await _sessoesDoTurno().persistirMensagemAgora(sessao, m);

    // The reply holds text only. The picture travels in the message's parts, so it is not lost
    // when images are removed for a model that cannot see.
    RespostaFerramenta r;
    r.id = p.id;
    r.nome = p.nome;
    r.ok = true;
    r.saida = QStringLiteral("Imagem gerada e anexada à resposta com o modelo ") + t->modelo + u'.';
    r.rotulo = idioma::t(QStringLiteral("Gerou uma imagem"));
    // The provider's revised prompt is shown when there is one, otherwise the trimmed description
    // from the call.
    r.detalhe = imagem.promptRevisado.isEmpty() ? descricao : imagem.promptRevisado;
    co_return r;
}
