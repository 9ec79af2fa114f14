#pragma once

// The saved commands page: the person's slash commands and the open project's shared ones
// (".lumora/comandos"), a new one or an edit of one's own through a dialog, and the removal of
// one's own. A project's commands are read only.

#include "core/indice/atalhos_compositor.h"
#include "core/projetos/projeto.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

struct ServicosDosComandos {
    ComandosSalvos& comandos;
    // The project whose shared commands are listed too; none lists only the person's own.
    std::function<std::optional<Projeto>()> projeto;
};

// The dialog of one command: its name (fixed once saved), description and text.
class DialogoDoComando : public QDialog {
    Q_OBJECT
public:
    // `comando`: the one edited; none for a new one.
    explicit DialogoDoComando(const std::optional<ComandoSalvo>& comando, QWidget* pai = nullptr);
    QLineEdit* campoNome() const { return _nome; }
    QLineEdit* campoDescricao() const { return _descricao; }
    QPlainTextEdit* campoTexto() const { return _texto; }
    QPushButton* botaoSalvar() const { return _salvar; }

private:
    QLineEdit* _nome = nullptr;
    QLineEdit* _descricao = nullptr;
    QPlainTextEdit* _texto = nullptr;
    QPushButton* _salvar = nullptr;
};

class ComandosPage : public QWidget {
    Q_OBJECT
public:
    explicit ComandosPage(ServicosDosComandos servicos, QWidget* pai = nullptr);

    bool carregando() const { return _carregando; }
    // The command dialog for a new command (none) or one of the person's own, then its save.
    void editar(const std::optional<ComandoSalvo>& comando);
    // Removes one of the person's own commands at once.
    void remover(const ComandoSalvo& comando);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> _carregar();
    void _redesenhar();
    void _posicionarBotao();

    ServicosDosComandos _s;
    bool _carregando = true;
    bool _pediuCarga = false;
    QString _falhaDaCarga;
    QScrollArea* _rolagem = nullptr;
    QVBoxLayout* _lista = nullptr;
    QWidget* _ocupado = nullptr;
    QPushButton* _novo = nullptr;
};
