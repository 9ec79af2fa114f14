#pragma once

// The review dialog of what an answer changed: the files its checkpoint protects, one
// file's hunks at a time with accept and undo for the file or a single hunk, accept
// everything, refuse everything (after a question), the answer's tool activity and a
// final summary. It knows nothing of where the checkpoint lives: the caller hands it the
// files and the operations, which report a failure by throwing. One action runs at a time;
// a request while one runs is dropped.

#include "core/projetos/revisao_do_checkpoint.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

struct OperacoesDaRevisao {
    std::function<QCoro::Task<ArquivoParaRevisao>(QString)> carregarArquivo;
    std::function<QCoro::Task<>(QString)> aceitarArquivo;
    std::function<QCoro::Task<>(QString)> desfazerArquivo;
    std::function<QCoro::Task<>(QString, int)> desfazerHunk;
    // Optional: without them the matching buttons are not shown.
    std::function<QCoro::Task<>(QString, int)> aceitarHunk;
    std::function<QCoro::Task<>()> aceitarTodos;
    std::function<QCoro::Task<>()> desfazerTurno;
    std::function<QCoro::Task<std::optional<QString>>()> contextoGit;
    std::function<QCoro::Task<std::optional<QString>>()> pastaGit;
};

namespace revisao_codigo {

// The last non-empty piece of a path split on "/" and "\", or the path itself.
QString _base(const QString& caminho);
// The path without its base name (the folder with its trailing separator), or the path.
QString _pasta(const QString& caminho);
// "novo", "removido" or "editado": the icon a file's row shows.
QString _tipoDoArquivo(const ArquivoDoCheckpoint& arquivo);
// The dialog's width in a window `larguraDaJanela` wide: all of it below 720, else 90 %
// kept within [720, 1320].
int larguraDoDialogo(int larguraDaJanela);

} // namespace revisao_codigo

// One file under review: its state, its hunks with their buttons, and what an action said.
class ArquivoEmRevisao : public QWidget {
    Q_OBJECT
public:
    ArquivoEmRevisao(
        ArquivoDoCheckpoint arquivo, const OperacoesDaRevisao& operacoes,
        std::function<void(std::function<QCoro::Task<>()>, QPointer<ArquivoEmRevisao>)> individual,
        bool ocupado, QWidget* pai = nullptr);
    // Loads the file (once) and draws it.
    QCoro::Task<> carregar();
    // Shows the sentence of a failed action (kept across a reload).
    void mostrarFalha(const QString& texto);
    std::optional<ArquivoParaRevisao> revisao() const { return _revisao; }

private:
    void _desenhar();

    ArquivoDoCheckpoint _arquivo;
    OperacoesDaRevisao _operacoes;
    std::function<void(std::function<QCoro::Task<>()>, QPointer<ArquivoEmRevisao>)> _individual;
    bool _ocupado;
    std::optional<ArquivoParaRevisao> _revisao;
    QString _erroDeCarga;
    QString _textoDaFalha;
    QVBoxLayout* _coluna = nullptr;
    QLabel* _falha = nullptr;
};

class DialogoDeRevisao : public QWidget {
    Q_OBJECT
public:
    DialogoDeRevisao(QList<ArquivoDoCheckpoint> arquivos, QList<AcaoDaIa> acoes,
                     std::optional<ExecucaoDaTarefa> execucao, OperacoesDaRevisao operacoes,
                     std::function<void()> fechar, QWidget* pai = nullptr);

    // The files the filter lets through, in their order.
    QList<ArquivoDoCheckpoint> _filtrados() const;
    void definirFiltro(const QString& filtro);
    void selecionar(const QString& caminho);
    QString selecionado() const { return _selecionado; }
    bool ocupado() const { return _ocupado; }
    int rodada() const { return _rodada; }
    ArquivoEmRevisao* arquivoEmRevisao() const { return _vista; }

    // A whole-set action: a failure becomes a notice and the dialog stays open.
    QCoro::Task<> _agir(std::function<QCoro::Task<>()> acao);
    // A per-file or per-hunk action: a failure goes to the file view that asked.
    QCoro::Task<> _individual(std::function<QCoro::Task<>()> acao, QPointer<ArquivoEmRevisao> quem);
    // Asks "Recusar todas as alterações?" and, on yes, undoes the whole turn.
    QCoro::Task<> _rejeitarTudo();

    // The refusal question; replaceable so tests answer it.
    static std::function<QCoro::Task<bool>(QWidget*)>& perguntarRecusa();

protected:
    void resizeEvent(QResizeEvent* evento) override;
    // Escape closes the dialog, only while no action runs.
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void _montar();
    void _montarArquivos();
    void _atualizarLista();
    void _novaVista();
    QWidget* _atividade();
    QWidget* _resumo();
    void _definirOcupado(bool ocupado);

    QList<ArquivoDoCheckpoint> _arquivos;
    QList<AcaoDaIa> _acoes;
    std::optional<ExecucaoDaTarefa> _execucao;
    OperacoesDaRevisao _operacoes;
    std::function<void()> _fechar;

    QString _selecionado;
    QString _filtro;
    int _rodada = 0;
    bool _ocupado = false;
    bool _estreito = false;

    QToolButton* _fecharBotao = nullptr;
    QPushButton* _aceitarTudo = nullptr;
    QPushButton* _recusarTudo = nullptr;
    QLabel* _progresso = nullptr;
    QTabWidget* _abas = nullptr;
    QWidget* _paginaDeArquivos = nullptr;
    QLineEdit* _campoDoFiltro = nullptr;
    QListWidget* _lista = nullptr;
    QComboBox* _escolha = nullptr;
    QWidget* _lugarDaVista = nullptr;
    QPointer<ArquivoEmRevisao> _vista;
};

namespace revisao_codigo {

// Shows the dialog over the window of `contexto` (a tap outside does not close it) and
// completes when it closes. `arquivos` must not be empty.
QCoro::Task<> mostrarRevisaoDeCodigo(QWidget* contexto, QList<ArquivoDoCheckpoint> arquivos,
                                     QList<AcaoDaIa> acoes, std::optional<ExecucaoDaTarefa> execucao,
                                     OperacoesDaRevisao operacoes);

} // namespace revisao_codigo
