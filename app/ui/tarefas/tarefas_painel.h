#pragma once

// The tasks side panel of a conversation: its tabs are what runs now (the conversation's
// running and paused tasks), the long task (the long-task card), the conversation's
// automations (the automations panel for this conversation, its count on the tab) and its
// parallel tasks (TarefasParalelasPainel). It opens the tab a
// request names (`objetivo_conversa::pedidoDeAbaDasTarefas`) and follows later requests,
// clearing each one it takes.

#include "core/registros/models.h"
#include "ui/automacoes_lumora_page/dialogo_de_automacao.h"

#include <functional>

#include <QString>
#include <QWidget>

// What the panel reads of the messages it follows.
namespace tarefas_painel {

// The message is still streaming and its task run is at a working stage ("analisando",
// "planejando", "executando", "verificando", "revisando", "recuperando").
bool execucaoEstaViva(const Message& mensagem);

} // namespace tarefas_painel

class AutomacoesPainel;
class TarefasParalelasPainel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

class TarefasPainel : public QWidget {
    Q_OBJECT
public:
    // `motores`: the automation editor's engine menu (none: the conversation's own only).
    explicit TarefasPainel(QString conversaId, QWidget* pai = nullptr,
                           std::function<QList<EntradaDoMotor>()> motores = {});
    // The tab shown, by name ("agora", "longa", "automacoes", "paralelas").
    QString abaAtual() const;
    QTabBar* abas() const { return _abas; }
    AutomacoesPainel* painelDeAutomacoes() const { return _automacoes; }
    TarefasParalelasPainel* painelDeParalelas() const { return _paralelas; }

private:
    void _atenderPedido();
    void _reconstruirAgora();
    void _contarAutomacoes();

    QString _conversaId;
    QTabBar* _abas = nullptr;
    QStackedWidget* _paginas = nullptr;
    QVBoxLayout* _agora = nullptr;
    QWidget* _listaDoAgora = nullptr;
    AutomacoesPainel* _automacoes = nullptr;
    TarefasParalelasPainel* _paralelas = nullptr;
};
