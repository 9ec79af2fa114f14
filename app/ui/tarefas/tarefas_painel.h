#pragma once

// The tasks side panel of a conversation: its tabs are what runs now (the conversation's
// running and paused tasks) and the long task (the long-task card). It opens the tab a
// request names (`objetivo_conversa::pedidoDeAbaDasTarefas`) and follows later requests,
// clearing each one it takes.

#include "core/registros/models.h"

#include <QString>
#include <QWidget>

// What the panel reads of the messages it follows.
namespace tarefas_painel {

// The message is still streaming and its task run is at a working stage ("analisando",
// "planejando", "executando", "verificando", "revisando", "recuperando").
bool execucaoEstaViva(const Message& mensagem);

} // namespace tarefas_painel

class QStackedWidget;
class QTabBar;
class QVBoxLayout;

class TarefasPainel : public QWidget {
    Q_OBJECT
public:
    explicit TarefasPainel(QString conversaId, QWidget* pai = nullptr);
    // The tab shown, by name ("agora", "longa").
    QString abaAtual() const;
    QTabBar* abas() const { return _abas; }

private:
    void _atenderPedido();
    void _reconstruirAgora();

    QString _conversaId;
    QTabBar* _abas = nullptr;
    QStackedWidget* _paginas = nullptr;
    QVBoxLayout* _agora = nullptr;
    QWidget* _listaDoAgora = nullptr;
};
