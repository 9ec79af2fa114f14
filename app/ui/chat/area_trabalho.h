#pragma once

// The work area of the chat page: which side panel each conversation has open, kept in
// the preference "area_trabalho". Partial: only the open side panel per conversation;
// no mosaic, no panel widths, and no side panel draws from it yet.

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

enum class Painel { arquivo, tarefas, terminal, projeto };

class AreaTrabalho : public QObject {
    Q_OBJECT
public:
    static AreaTrabalho& instance();
    static void reiniciarParaTeste();

    // Makes `painel` the open side panel of the current conversation's layout, saves
    // the layout and notifies.
    void mostrarPainelEm(Painel painel);
    std::optional<Painel> painelAberto(const QString& conversaId) const;

    static QString texto(Painel painel);

Q_SIGNALS:
    void mudou();

private:
    AreaTrabalho();
    QHash<QString, Painel> _abertos;
};
