#pragma once

// The project panel: the files of a project's root folder, wherever the project lives
// (this computer, an SSH server, a paired device), with the reason when they cannot be
// read. It asks to be closed through `fechar`.

#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QListWidget;

class ProjetoPainel : public QWidget {
    Q_OBJECT
public:
    explicit ProjetoPainel(Projeto projeto, QWidget* pai = nullptr);
    QListWidget* lista() const { return _lista; }
    QLabel* estado() const { return _estado; }

Q_SIGNALS:
    void fechar();
    // The listing arrived (or failed).
    void carregado();

private:
    QCoro::Task<> _carregar();
    Projeto _projeto;
    QListWidget* _lista;
    QLabel* _estado;
};
