#pragma once

// The wiring of the conversation drawer: what it listens to and what each change
// recomputes, the periodic check of local project folders (every 60 s while the
// application is in the foreground), the one-time look-up of the account's cloud SSH
// sessions, and the caches of the drawer's computed lists. The drawer widget owns one
// and rebuilds on `reconstruir`.

#include "core/app_state/lista/lista_de_conversas.h"
#include "core/conversas/projecao_da_lista.h"
#include "core/registros/models_lista.h"
#include "ui/navegacao/conversation_drawer.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <memory>

namespace relogio {
class Temporizador;
}

class ConversationDrawerState : public QObject {
    Q_OBJECT
public:
    // `gaveta`: the drawer (on screen while visible); `embutida`: it is the chat page's
    // permanent side panel; `servicos`: the drawer's.
    ConversationDrawerState(QWidget* gaveta, bool embutida, ServicosDaGaveta servicos = {});
    // Cancels the timer; every listener goes with this object.
    ~ConversationDrawerState() override;

    static constexpr qint64 intervaloDaConferenciaMs = 60'000;

    // Captures the owner and the work map, starts listening and, after the first frame,
    // the folder check and the cloud look-up; then the periodic timer.
    void initState();

    // Once after the first frame; completes when done.
    QCoro::Task<> olharNuvemParaTeste();

    // Rows, counts and tabs, each kept until its inputs change. The signature is a record
    // of every input other than the source list.
    using Assinatura = QVariantList;
    // Rows and the count of conversation rows follow the grouped rows; tabs follow the
    // counts per project.
    ProjecaoDaLista<conversation_drawer::LinhaDaGaveta, QList<models::LinhaDaLista>, Assinatura> linhas;
    ProjecaoDaLista<int, QList<models::LinhaDaLista>, Assinatura> contagens;
    ProjecaoDaLista<AbaDaGaveta, QMap<QString, int>, Assinatura> abas;

    // The owner key the rows were captured for and the work of each conversation.
    QString contaDasLinhas;
    ListaDeConversas::TrabalhoPorConversa trabalho;
    // Host -> connected, for the folder headers of cloud-hosted SSH places.
    QHash<QString, bool> sessoesDaNuvem;

Q_SIGNALS:
    // The drawer should build itself again (only sent while it is on screen).
    void reconstruir();

private:
    bool _naTela() const;
    void _reconstruirSeNaTela();
    void _conferirPastas();

    ServicosDaGaveta _servicos;
    QPointer<QWidget> _gaveta;
    bool _embutida = false;
    std::unique_ptr<relogio::Temporizador> _periodico;

    void _tarefasMudaram();
    void _projetosMudaram();
    void _autoConexaoMudou();
    void _mosaicoMudou();
};
