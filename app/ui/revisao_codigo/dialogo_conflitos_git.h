#pragma once

// The conflicts dialog of the guided git flow: one conflicted file at a time, its current
// and incoming sides beside an editable final result; "Salvar resolução" writes the
// result (git keeps a backup and marks the file resolved). Nothing is chosen for the
// person. The dialog closes by itself after the last file, answering the last success
// message, or with no answer when the person closes it.

#include "core/git/fluxo_git.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RotuloLimitado;

// One side of a conflict: a bold title over its text, selectable and scrolling.
class LadoConflito : public QFrame {
    Q_OBJECT
public:
    explicit LadoConflito(const QString& titulo, QWidget* pai = nullptr);
    void definirTexto(const QString& texto);
    QString texto() const;

private:
    QPlainTextEdit* _texto = nullptr;
};

class DialogoConflitosGit : public QWidget {
    Q_OBJECT
public:
    // `arquivos` holds at least one path relative to the repository.
    DialogoConflitosGit(FluxoGit fluxo, QStringList arquivos, std::function<void(std::optional<QString>)> fechar,
                        QWidget* pai = nullptr);

    const QStringList& arquivos() const { return _arquivos; }
    const QString& selecionado() const { return _selecionado; }
    bool carregando() const { return _carregando; }
    bool salvando() const { return _salvando; }
    const QString& mensagem() const { return _mensagem; }
    const std::optional<ConteudoConflitoGit>& conteudo() const { return _conteudo; }
    QPlainTextEdit* resultado() const { return _resultado; }

    void selecionar(const QString& caminho);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _corpo();
    void _definirSalvando(bool salvando);
    void _mostrarMensagem(const QString& texto);

    FluxoGit _fluxo;
    QStringList _arquivos;
    QString _selecionado;
    std::optional<ConteudoConflitoGit> _conteudo;
    bool _carregando = true;
    bool _salvando = false;
    QString _mensagem;
    int _geracao = 0;
    std::function<void(std::optional<QString>)> _fechar;

    QToolButton* _fecharBotao = nullptr;
    QComboBox* _escolha = nullptr;
    QStackedWidget* _pilha = nullptr;
    QBoxLayout* _lados = nullptr;
    LadoConflito* _atual = nullptr;
    LadoConflito* _recebido = nullptr;
    QPlainTextEdit* _resultado = nullptr;
    RotuloLimitado* _linhaDaMensagem = nullptr;
    QPushButton* _usarAtual = nullptr;
    QPushButton* _usarRecebido = nullptr;
    QPushButton* _salvarBotao = nullptr;
    QWidget* _giradorDoSalvar = nullptr;

    // Loads the selected file; an earlier load that ends later is set aside.
    QCoro::Task<> _carregar();

    // Saves the editor's text for the loaded file.
    QCoro::Task<> _salvar();
};

namespace dialogo_conflitos_git {

// The dialog's size over a window of `janela`: all of it but a margin of 6 below 760
// wide, else a margin of 24 and the width within [780, 1280], the height within [580, 840].
QSize tamanho(QSize janela);
// Below 760 wide the two sides stand one above the other.
bool empilhado(int larguraDaJanela);

// Shows the dialog over the window of `contexto` (a tap outside does not close it) and
// answers the last success message when every file was resolved, none when closed.
QCoro::Task<std::optional<QString>> mostrar(QWidget* contexto, FluxoGit fluxo, QStringList arquivos);

} // namespace dialogo_conflitos_git
