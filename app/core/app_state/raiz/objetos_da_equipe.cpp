// The team inbox's host, answered by the root (objetos_da_raiz.h): an arrival in the background
// is a notice of the process's notices, with the sender's team photo, and a tap on it shows the
// main window as every notice's does. And the agent teams' coordinator's: a front's worker.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/avisos/notificacoes.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/tarefas.h"
#include "equipe/foto_do_aviso.h"

QCoro::Task<> ObjetosDaRaiz::notificarNoDesktop(QString texto, QString titulo, int id,
                                                std::optional<RemetenteDoAviso> remetente,
                                                std::function<void()> aoTocar) {
    return notificacoes().avisar(std::move(texto), std::move(titulo), id, std::move(remetente),
                                 std::move(aoTocar));
}

QCoro::Task<std::optional<QByteArray>> ObjetosDaRaiz::fotoDoAviso(QString caminho) {
    return foto_do_aviso::fotoDaEquipeParaAviso(std::move(caminho));
}

void ObjetosDaRaiz::tocarNoDesktop() {
    notificacoes().tocarNoComputador();
}

QCoro::Task<Tarefa> ObjetosDaRaiz::iniciarTrabalhadorDaFrente(PlanoEquipeAgentes plano, FrenteAgente frente,
                                                              QString instrucao) {
    Tarefas::OpcoesDoTrabalhador opcoes;
    opcoes.escopo = frente.ownership.join(u", "_qs);
    opcoes.orcamentoTokens = frente.orcamentoTokens;
    opcoes.permissoesHerdadas = permissoes().fotografia(Zona{});
    opcoes.perfil = frente.perfilId;
    return tarefas().iniciarTrabalhador(plano.conversaId, std::move(instrucao), frente.titulo, std::move(opcoes));
}
