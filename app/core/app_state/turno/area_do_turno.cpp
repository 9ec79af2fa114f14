// Safe mode's isolated area around a turn: registering it on the running turn, the live
// inspections that keep the execution record's list of area changes, telling and opening a
// message's area folder, the error text that hides the temporary path, and the end of the
// turn, which promotes the area into the real project (validated, checkpointed, applied,
// the message's artefacts rewritten to the real paths) or keeps it for resumption.

#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/isolamento/checkpoint_area.h"
#include "core/isolamento/isolamento_git.h"
#include "core/registros/caminhos_da_mensagem.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "core/turno/conclusao_tarefa.h"
#include "plataforma/abrir_externo.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

// Keeps the order of the inspection. An empty list gives an empty JSON array rather than null, so
// a record whose area has no changes still holds a list.
Json listaDeMudancasDaArea(const QList<MudancaNaAreaIsolada>& mudancas) {
    Json lista = Json::array();
    for (const MudancaNaAreaIsolada& m : mudancas)
        lista.push_back(json::js(m.serializada()));
    return lista;
}

QString pontoSeguroDaArea(const AreaIsoladaDeTarefa& area) {
    return idioma::t(QStringLiteral("Área temporária do Lumora")) + QStringLiteral(" · ") + area.rotulo();
}

// The checkpoint files recorded inside the area point at the real file that receives them.
void apontarDestinosDaArea(CheckpointDoTurno& checkpoint, const AreaIsoladaDeTarefa& area) {
    // Only a path that the area maps to somewhere else gets a destination; a file whose path comes
    // back unchanged is left as it was. The recorded path itself is not rewritten here, unlike in
    // rebasearArtefatosDaTarefa.
    for (ArquivoDoCheckpoint& a : checkpoint.arquivos) {
        const QString real = area.noProjetoReal(a.caminho);
        if (real != a.caminho) a.caminhoDestino = real;
    }
}

// The checkpoint is rebuilt from the record's JSON, so the result is a copy: a change to it counts
// only once it is written back with definir("checkpoint", ...). A message without a record and a
// record without a checkpoint both give nullopt.
std::optional<CheckpointDoTurno> checkpointDoRegistro(const Message& m) {
    if (!m.execucao) return std::nullopt;
    if (const Json* c = json::campo(m.execucao->toJson(), "checkpoint")) return CheckpointDoTurno::deJson(*c);
    return std::nullopt;
}

} // namespace

// The session must hold the area before the inspection is scheduled, because the scheduler returns
// at once when it finds none. The map from message id to folder outlives the session's hold on the
// area and is what later lets the message open its folder. A message without an execution record
// still gets both, but no state fields and no inspection.
void MotorDoTurno::_registrarAreaIsolada(std::shared_ptr<SessaoDeConversa> sessao, std::shared_ptr<Message> mensagem,
                                         std::shared_ptr<AreaIsoladaDeTarefa> area, Zona zona) {
    sessao->areaIsolada = area;
    _areasIsoladasPorMensagem.insert(mensagem->id, area->caminho());
    if (mensagem->execucao) {
        ExecucaoDaTarefa& r = *mensagem->execucao;
        r.definir("tipo_area_isolada", json::js(area->tipo()));
        r.definir("rotulo_area_isolada", json::js(area->rotulo()));
        r.definir("destino_da_tarefa", json::js(area->destino()));
        r.definir("estado_da_promocao", "trabalhando");
        r.definir("edicao_direta", false);
        r.definir("atualizada_em", app_state::nowMs());
    }
    _agendarInspecaoDaArea(std::move(sessao), std::move(mensagem), std::move(zona));
}

// Inspections of one session go through its inspecaoDaArea chain, which the end of the turn waits
// for before it writes its own list of changes. The step keeps the session, message and area alive
// through shared pointers, but holds the engine only weakly, so the engine may be destroyed while
// a step is pending.
void MotorDoTurno::_agendarInspecaoDaArea(std::shared_ptr<SessaoDeConversa> sessao, std::shared_ptr<Message> mensagem,
                                          Zona zona) {
    if (!sessao || !mensagem || !sessao->areaIsolada || !mensagem->execucao) return;
    const std::shared_ptr<AreaIsoladaDeTarefa> area = sessao->areaIsolada;
    QPointer<MotorDoTurno> eu(this);
    auto passo = [eu, sessao, mensagem, area, zona]() -> QCoro::Task<> {
        if (!eu || sessao->areaIsolada != area) co_return;
        try {
            const InspecaoDaAreaIsolada inspecao = co_await area->inspecionar(false, zona);
            // The same checks as before the await, because the turn may have ended or the session
            // taken another area while the inspection ran. Without them a late result would
            // overwrite the list of changes of a record that has moved on.
            if (!eu || sessao->areaIsolada != area || !mensagem->execucao) co_return;
            mensagem->execucao->definir("mudancas_na_area", listaDeMudancasDaArea(inspecao.mudancas));
            mensagem->execucao->definir("atualizada_em", app_state::nowMs());
            eu->_sessoesDoTurno().enfileirarPersistencia(sessao, *mensagem);
            eu->_sessoesDoTurno().agendarPintura(sessao);
        } catch (...) {
            // A failed live inspection is only logged: the record keeps its last list and the turn
            // goes on.
            depuracao::escrever(QStringLiteral("[area-isolada] inspeção ao vivo indisponível: ") +
                                depuracao::textoDoErro(std::current_exception()));
        }
    };
    assincrono::soltar(sessao->inspecaoDaArea.encadear(std::move(passo)), QStringLiteral("[area-isolada] "));
}

// An entry in the map is not enough, since the folder may have been removed from the disk in the
// meantime; the disk is asked on each call.
bool MotorDoTurno::temAreaIsoladaLocal(const QString& mensagemId) const {
    const auto it = _areasIsoladasPorMensagem.constFind(mensagemId);
    return it != _areasIsoladasPorMensagem.constEnd() && QFileInfo(*it).isDir();
}

QCoro::Task<bool> MotorDoTurno::abrirAreaIsoladaLocal(QString mensagemId) {
    if (!temAreaIsoladaLocal(mensagemId)) co_return false;
    // The folder travels as the one argument of the desktop's opener, never through a shell.
    try {
        co_return abrir_externo::abrir(QUrl::fromLocalFile(_areasIsoladasPorMensagem.value(mensagemId)));
    } catch (...) {
        co_return false;
    }
}

QString MotorDoTurno::erroSeguroDaAreaParaTeste(const QString& falha, const AreaIsoladaDeTarefa& area) {
    const QString caminho = area.caminho();
    // QString::replace with an empty search text would insert the label around every character, so
    // an area without a path leaves the error as it is.
    if (caminho.isEmpty()) return falha;
    QString texto = falha;
    return texto.replace(caminho, idioma::t(QStringLiteral("Área temporária do Lumora")) + QStringLiteral(" (") +
                                      area.rotulo() + QLatin1Char(')'));
}

QString MotorDoTurno::erroSeguroDaAreaParaTeste(std::exception_ptr falha, const AreaIsoladaDeTarefa& area) {
    return erroSeguroDaAreaParaTeste(depuracao::textoDoErro(falha), area);
}

// Meant for after the changes have reached the project, when paths inside the area stop being
// useful to the reader. It rewrites the message's own paths, then the checkpoint and the diary in
// its record; a message without a record stops after the first part. The checkpoint is edited as a
// copy and written back, and so is the diary.
void app_state::rebasearArtefatosDaTarefa(Message& mensagem, const AreaIsoladaDeTarefa& area) {
    const auto real = [&area](const QString& texto) { return area.noProjetoReal(texto); };
    caminhos_da_mensagem::reescrever(mensagem, real);

    if (!mensagem.execucao) return;
    ExecucaoDaTarefa& r = *mensagem.execucao;
    if (std::optional<CheckpointDoTurno> cp = checkpointDoRegistro(mensagem)) {
        for (ArquivoDoCheckpoint& a : cp->arquivos) {
            a.caminho = real(a.caminho);
            // The path now is the real file, so a separate destination would only repeat it.
            a.caminhoDestino.clear();
        }
        r.definir("checkpoint", cp->paraJson());
    }
    QList<RegistroDoDiario> diario = r.diario();
    if (!diario.isEmpty()) {
        for (RegistroDoDiario& e : diario) {
            e.rotulo = real(e.rotulo);
            e.saida = real(e.saida);
            e.detalhe = real(e.detalhe);
            e.diff = real(e.diff);
        }
        r.definirDiario(diario);
    }
}

// Two ways out. A finished message with nothing pending is promoted, its state going from
// "conferindo" to "aplicando" and "aplicada", or to "conflito" when a step throws. Any other
// message keeps its area as "preservada". The record is saved between the promotion steps, so an
// interruption leaves the stored message showing how far it got. Without an area or a placeholder
// nothing is done.
QCoro::Task<app_state::FimDaAreaDoTurno> MotorDoTurno::_fecharAreaDoTurno(std::shared_ptr<Turno> t) {
    app_state::FimDaAreaDoTurno fim;
    const std::shared_ptr<AreaIsoladaDeTarefa> area = t->areaIsolada;
    if (!area || !t->placeholder) co_return fim;
    const auto sessao = t->sessao;
    Message& m = *t->placeholder;
    const Zona zona = t->zona;
    // Both conditions are needed for promotion: a status of finished does not count while the
    // deterministic audit still lists something pending. A message without an execution record has
    // nothing to audit and counts as not pending.
    const bool concluida = m.status == QLatin1String(models::statusConcluida);
    const bool pendente =
        m.execucao && !ConclusaoDeterministica::auditarExecucao(*m.execucao, m.acoes).pendencias.isEmpty();
    fim.resolvida = false;

    std::exception_ptr falhaDoFim;
    try {
        if (concluida && !pendente) {
            std::exception_ptr falha;
            try {
                // Live inspections write the same "mudancas_na_area" field, so the chain has to be
                // empty before the final inspection writes it; otherwise an older list could land
                // on top of the final one.
                co_await sessao->inspecaoDaArea.aguardar();
                if (m.execucao) {
                    m.execucao->definir("estado_da_promocao", "conferindo");
                    m.execucao->definir("atualizada_em", app_state::nowMs());
                    co_await _sessoesDoTurno().persistirMensagemAgora(sessao, m);
                }
                const InspecaoDaAreaIsolada inspecao = co_await area->inspecionar(true, zona);
                if (m.execucao) {
                    m.execucao->definir("mudancas_na_area", listaDeMudancasDaArea(inspecao.mudancas));
                    m.execucao->definir("estado_da_promocao", inspecao.aplicavel ? "aplicando" : "conflito");
                    m.execucao->definir("atualizada_em", app_state::nowMs());
                    co_await _sessoesDoTurno().persistirMensagemAgora(sessao, m);
                }
                // A conflict leaves by exception so that it shares the path of every other
                // promotion failure below, which blocks the message and keeps the area. At this
                // point nothing has been applied to the project.
                if (!inspecao.aplicavel)
                    throw ErroDeEstado(inspecao.motivo.isEmpty()
                                           ? QStringLiteral("A promoção segura encontrou um conflito no destino.")
                                           : inspecao.motivo);
                // The protection has to be complete and saved before aplicar changes the real
                // project, so that the stored message already carries the checkpoint if the
                // application is cut short. It is skipped when there is no record to hold it, no
                // named project or no change to apply.
                if (m.execucao && t->projetoNomeado && !inspecao.mudancas.isEmpty()) {
                    // The checkpoint held by the turn wins over the one in the record, which
                    // serves only when the turn has none.
                    std::optional<CheckpointDoTurno> atual = t->checkpoint ? t->checkpoint : checkpointDoRegistro(m);
                    const std::weak_ptr<Turno> fraco = t;
                    // The callback holds the turn weakly so that it does not prolong its life. A
                    // turn that is already gone counts as a changed identity and throws, which
                    // stops the promotion instead of letting it go on for nobody.
                    std::function<void()> conferir = [fraco] {
                        const auto vivo = fraco.lock();
                        if (!vivo) throw ErroDeEstado(QStringLiteral("checkpoint_identity_changed"));
                        app_state::conferirIdentidadeDoCheckpoint(*vivo);
                    };
                    const Projeto real = *t->projetoNomeado;
                    const QString turnoId = m.id;
                    auto guarda = checkpoint_area::protegerPromocaoDaArea(area, std::move(atual), inspecao.mudancas,
                                                                          real, turnoId, std::move(conferir));
                    CheckpointDoTurno guardado = co_await std::move(guarda);
                    m.execucao->definir("checkpoint", guardado.paraJson());
                    t->checkpoint = std::move(guardado);
                    co_await _sessoesDoTurno().persistirMensagemAgora(sessao, m);
                }
                const QStringList tocados = co_await area->aplicar(zona);
                QStringList aplicados;
                for (const MudancaNaAreaIsolada& x : inspecao.mudancas)
                    aplicados << x.caminho;
                // The order of these three lines matters. The turn's checkpoint goes into the
                // record first because the rebasing reads it from there; the rebased one is then
                // read back, so that the turn and the record both name the real files and not the
                // temporary ones.
                if (t->checkpoint && m.execucao) m.execucao->definir("checkpoint", t->checkpoint->paraJson());
                app_state::rebasearArtefatosDaTarefa(m, *area);
                if (t->checkpoint) t->checkpoint = checkpointDoRegistro(m);
                // An area kept after its changes went over (commits of the task in it) can
                // still be opened from the message.
                const bool mantida = !area->motivoDaPreservacao.isEmpty();
                if (mantida)
                    depuracao::escrever(QStringLiteral("[area-isolada] ") + area->motivoDaPreservacao);
                else
                    _areasIsoladasPorMensagem.remove(m.id);
                if (m.execucao) {
                    m.execucao->definir("estado_da_promocao", "aplicada");
                    if (mantida) {
                        m.execucao->definir("ponto_seguro", json::js(pontoSeguroDaArea(*area)));
                        // The answer tells why the area is still there, naming it by its label.
                        m.execucao->definir("motivo_da_area", json::js(erroSeguroDaAreaParaTeste(
                                                                  area->motivoDaPreservacao, *area)));
                    }
                    m.execucao->definir("atualizada_em", app_state::nowMs());
                }
                for (const QString& c : tocados)
                    servicos::inteligenciaProjeto().invalidar(t->projetoNomeado, c);
                fim.aplicados = aplicados;
                fim.nota.clear();
                fim.resolvida = true;
            } catch (...) {
                falha = std::current_exception();
            }
            // The failure is handled after the catch block because C++ does not allow co_await
            // inside a handler, and keeping the area for resumption has to be awaited.
            if (falha) {
                const QString seguro = erroSeguroDaAreaParaTeste(falha, *area);
                fim.nota = QStringLiteral("isolamento_git: ") + seguro;
                fim.aplicados.reset();
                fim.resolvida = false;
                // The recorded paths stay inside the area here, since the area is kept and the
                // task may resume in it; only the destination is added. The same is done to the
                // record's own checkpoint when the turn holds none.
                if (t->checkpoint) apontarDestinosDaArea(*t->checkpoint, *area);
                m.status = QString::fromLatin1(models::statusBloqueada);
                m.error = fim.nota;
                if (m.execucao) {
                    ExecucaoDaTarefa& r = *m.execucao;
                    if (t->checkpoint) {
                        r.definir("checkpoint", t->checkpoint->paraJson());
                    } else if (std::optional<CheckpointDoTurno> doRegistro = checkpointDoRegistro(m)) {
                        apontarDestinosDaArea(*doRegistro, *area);
                        r.definir("checkpoint", doRegistro->paraJson());
                    }
                    r.definir("etapa", "bloqueada");
                    r.definir("estado_da_promocao", "conflito");
                    r.definirPendencias({seguro});
                    r.definir("retomada_disponivel", true);
                    r.definir("ponto_seguro", json::js(pontoSeguroDaArea(*area)));
                    r.definir("atualizada_em", app_state::nowMs());
                }
                // Kept for the resumption: the clean-up of old areas never takes it.
                co_await IsolamentoGit::guardarParaRetomada(area->caminho(), m.id);
            }
        } else {
            // The message failed, was interrupted or still has something pending. The list of
            // changes is refreshed one last time if that is possible, and the area is reserved
            // before the record offers a resumption, so the offer is not saved without the folder
            // behind it.
            co_await sessao->inspecaoDaArea.aguardar();
            try {
                const InspecaoDaAreaIsolada inspecao = co_await area->inspecionar(false, zona);
                if (m.execucao) m.execucao->definir("mudancas_na_area", listaDeMudancasDaArea(inspecao.mudancas));
            } catch (...) {
                // The area is kept either way; its list of changes stays as the last live inspection left it.
            }
            co_await IsolamentoGit::guardarParaRetomada(area->caminho(), m.id);
            if (m.execucao) {
                ExecucaoDaTarefa& r = *m.execucao;
                r.definir("estado_da_promocao", "preservada");
                r.definir("retomada_disponivel", true);
                r.definir("ponto_seguro", json::js(pontoSeguroDaArea(*area)));
                r.definir("atualizada_em", app_state::nowMs());
                co_await _sessoesDoTurno().persistirMensagemAgora(sessao, m);
            }
            // The note tells the two reasons apart: a finished message got here because of pending
            // checks, any other because of its status.
            fim.nota = concluida ? QStringLiteral("A área isolada foi preservada porque a verificação ainda tem pendências.")
                                 : QStringLiteral("A área isolada foi preservada porque a execução não terminou com sucesso.");
            fim.resolvida = false;
        }
    } catch (...) {
        falhaDoFim = std::current_exception();
    }
    // Runs on success and on failure alike, which is why the outer exception is held until after
    // it. The session lets go only of this very area, as it may already hold that of a newer turn;
    // live inspections still pending then see the mismatch and stop.
    if (sessao && sessao->areaIsolada == area) sessao->areaIsolada.reset();
    if (falhaDoFim) std::rethrow_exception(falhaDoFim);
    co_return fim;
}
