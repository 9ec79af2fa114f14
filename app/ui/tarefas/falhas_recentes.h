#pragma once

// The record of recent background-task failures and which of them someone has already
// looked at. A task counts as an unseen failure when it failed or finished with a non-zero
// exit code, ended (or, without an end, started) at most two hours ago, and was not marked
// seen. The seen marks live in memory for this run; a mark never goes away while it runs. An
// open tasks panel of a conversation marks that conversation's failures seen.

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class Tarefa;
class Tarefas;

class FalhasRecentes : public QObject {
    Q_OBJECT
public:
    // Reads the failures among `tarefas`.
    explicit FalhasRecentes(Tarefas& tarefas);

    static constexpr qint64 janelaMs = 2 * 60 * 60 * 1000;

    // The task is an unseen failure at that moment.
    bool naoVista(const Tarefa& tarefa, qint64 agoraMs) const;
    // How many of the conversation's tasks are unseen failures now; 0 for a blank id.
    int naoVistas(const QString& conversaId) const;
    // How long until the first of the conversation's unseen failures leaves the window;
    // none when it has none.
    std::optional<qint64> proximaSaida(const QString& conversaId) const;
    void marcarVista(const QString& tarefaId);
    // Marks every failed task of the conversation seen (nothing for a blank id); tells the
    // listeners once when one of them was not seen yet.
    void marcarVistas(const QString& conversaId);

Q_SIGNALS:
    void mudou();

private:
    Tarefas& _tarefas;
    QSet<QString> _vistas;
};
