#pragma once

// The controls of the official clients' updates that the settings and provider pages
// place: the settings row that checks and updates every client in use, and the manual
// step shown when a client cannot be updated from here. Both take plain values; the row
// asks for its actions through signals, and `atualizar_provedor::ligar` binds it to the
// updater.

#include "core/provedores/atualizacao_provedores.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/conta/servicos_do_provedor_na_tela.h"

#include <QFrame>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// "No terminal, rode:" over the command in selectable monospace text, and a button that
// copies the command.
class PassoManual : public QWidget {
    Q_OBJECT
public:
    explicit PassoManual(const QString& comando, QWidget* pai = nullptr);
    const QString& comando() const { return _comando; }

private:
    QString _comando;
};

class LinhaAtualizarProvedores : public QFrame {
    Q_OBJECT
public:
    // `avisos`: the theme's changes, on which it is drawn again.
    explicit LinhaAtualizarProvedores(QWidget* pai = nullptr, tema::Avisos& avisos = servicos_ui::avisos());

    // Shows nothing while no client is in use.
    void definir(const ResumoDasAtualizacoes& resumo);
    const ResumoDasAtualizacoes& resumo() const { return _resumo; }

Q_SIGNALS:
    void conferirPedido();
    void atualizarTodosPedido();
    void automaticoPedido(bool ligado);

private:
    void _redesenhar();

    ResumoDasAtualizacoes _resumo;
    QLabel* _icone = nullptr;
    QLabel* _titulo = nullptr;
    QProgressBar* _progresso = nullptr;
    QPushButton* _botao = nullptr;
    QCheckBox* _automatico = nullptr;
};

namespace atualizar_provedor {

// The row follows the updater and runs its actions: "Conferir" checks every client
// without updating, "Atualizar todos" updates them, the switch sets automatic updates.
void ligar(LinhaAtualizarProvedores* linha, ServicosDoProvedorNaTela servicos = {});

} // namespace atualizar_provedor
