#include "core/tarefas/execucoes_interrompidas.h"

#include "core/base/janela_secundaria.h"
#include "core/base/relogio.h"
#include "core/tarefas/retomada_duravel.h"
#include "data/db.h"
#include "plataforma/instancia_unica.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace execucoes_interrompidas {

QCoro::Task<int> recuperar(Db& db, const InstanciaUnica& instancia) {
    if (janela_secundaria::janelaSecundaria()) co_return 0;
    // A main start serves the socket before its boot: then what answers there is this very
    // process, never another window.
    if (!instancia.servindo() && instancia_unica::janelaPrincipalResponde()) co_return 0;
    // A main window whose interface thread is frozen (or a process stopped) answers no
    // socket, yet its answers may still be streaming: the home's lock it holds says so.
    const QString pasta = QFileInfo(db.caminho()).absolutePath();
    const bool sozinho =
        co_await QtConcurrent::run([pasta] { return instancia_unica::sozinhoNaCasa(pasta); });
    if (!sozinho) co_return 0;
    QList<Message> abertas = co_await db.listMessagesEmAndamento();
    const qint64 agora = relogio::agoraMs();
    for (Message& m : abertas) {
        retomada_duravel::prepararInterrupcao(m, agora);
        co_await db.upsertMessage(m);
    }
    co_return int(abertas.size());
}

} // namespace execucoes_interrompidas
