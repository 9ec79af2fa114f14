// The team inbox's host, answered by the root (objetos_da_raiz.h): an arrival in the background
// is a notice of the process's notices, with the sender's team photo, and a tap on it shows the
// main window as every notice's does.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/avisos/notificacoes.h"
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
