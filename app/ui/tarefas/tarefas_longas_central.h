#pragma once

// The mission central: the long missions of Code conversations with filter chips, a text search,
// per-row actions and, beside or instead of the list, one mission's detail. Also the routines every
// mission screen shares: the state visuals, the short texts and the actions. The central keeps its
// filter, search and selection while its host hands it new missions (`definir`); its list builds
// only the rows in view.

#include "core/app_state/servicos.h"
#include "ui/base/servicos_da_interface.h"
#include "core/tarefas/missao_longa.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class DetalheDaMissao;

enum class FiltroDeMissoes { todas, execucao, pausadas, concluidas, falhas };
enum class AcaoDaMissao { abrirConversa, pausar, retomar, parar, copiarResumo };

// Builds the content of a mission detail's resources tab.
using RecursosDaMissao = std::function<QWidget*(QWidget* contexto, const MissaoLonga& missao)>;

namespace tarefas_longas_central {

struct VisualDaMissao {
    QColor cor;
    QString icone;
    // Portuguese; translated where shown.
    QString rotulo;
};

inline const QList<FiltroDeMissoes> kFiltros = {FiltroDeMissoes::todas, FiltroDeMissoes::execucao,
                                                FiltroDeMissoes::pausadas, FiltroDeMissoes::concluidas,
                                                FiltroDeMissoes::falhas};
QString nomeDoFiltro(FiltroDeMissoes filtro);
// Portuguese; translated where shown.
QString rotuloDoFiltro(FiltroDeMissoes filtro);
QString nomeDaAcao(AcaoDaMissao acao);
// Translated.
QString rotuloDaAcao(AcaoDaMissao acao);
QString iconeDaAcao(AcaoDaMissao acao);

bool missaoNoFiltro(const MissaoLonga& missao, FiltroDeMissoes filtro);
// Kept by the filter and the trimmed, lower-cased search (in the request, model, provider or
// executor); in progress first, then by last update, newest first.
QList<MissaoLonga> filtrarMissoes(const QList<MissaoLonga>& missoes, const QString& busca,
                                  FiltroDeMissoes filtro);
// The request trimmed, or "Missão de Código" (translated).
QString tituloDaMissao(const MissaoLonga& missao);
// The executor label trimmed, or "Não informado" (translated).
QString executorDaMissao(const MissaoLonga& missao);
// "42s", "3min 07s", "2h 05min".
QString duracaoCurtaDaMissao(qint64 duracaoMs);
// The cost, and the budget with the share spent (0..999 %) when there is one.
QString custoDaMissao(const MissaoLonga& missao);
// Six lines: title, state, model, executor, cycle and duration, cost.
QString resumoDaMissao(const MissaoLonga& missao);
VisualDaMissao visualDaMissao(EstadoMissaoLonga estado);
// The model (or provider) and the executor, the non-empty ones joined by " · ".
QString subtituloDaMissao(const MissaoLonga& missao);
// Pause and stop for a controllable mission in progress, resume for a paused or waiting one; then
// always open and copy.
QList<AcaoDaMissao> acoesDaMissao(const MissaoLonga& missao, bool permiteControle);
// Carries out an action on the mission of a conversation the current account sees.
QCoro::Task<> agirNaMissao(QPointer<QWidget> contexto, MissaoLonga missao, AcaoDaMissao acao,
                           SessoesDoTurno& sessoes = servicos::sessoesDoTurno(),
                           ConversaAberta& aberta = servicos::conversaAberta(),
                           MissoesDoTurno& missoes = servicos::missoes(),
                           Tarefas& tarefas = servicos::tarefas(),
                           MissoesLongas& missoesLongas = servicos::missoesLongas(),
                           TelasNoLayout& telas = servicos_ui::telasNoLayout());

} // namespace tarefas_longas_central

// A row of chips or tabs that scrolls sideways: no bar over its buttons, the wheel moves it.
class FaixaRolavelDasTarefasLongas : public QScrollArea {
    Q_OBJECT
public:
    explicit FaixaRolavelDasTarefasLongas(QWidget* faixa, QWidget* pai = nullptr);

protected:
    void wheelEvent(QWheelEvent* evento) override;
};

// A mission's state icon in its colour, with its label for assistive technologies; an active one is
// drawn turned a quarter turn per wall-clock second, so that each redraw of its host turns it.
class IconeDeEstadoDaMissao : public QWidget {
    Q_OBJECT
public:
    IconeDeEstadoDaMissao(const MissaoLonga& missao, int tamanho, QWidget* pai = nullptr);
    void definir(EstadoMissaoLonga estado);
    EstadoMissaoLonga estado() const { return _estado; }
    // Quarter turns drawn now (0 when not active).
    int quartos() const;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    EstadoMissaoLonga _estado;
    int _tamanho;
};

// One row of the list.
class LinhaDeMissao : public QWidget {
    Q_OBJECT
public:
    LinhaDeMissao(const MissaoLonga& missao, bool selecionada, bool largo, bool permiteControle,
                  std::function<void()> aoTocar, QWidget* pai = nullptr);
    const MissaoLonga& missao() const { return _missao; }
    bool passando() const { return _passando; }
    // The action menu's entries (what `menuParaTeste` offers).
    QList<AcaoDaMissao> acoes() const;
    // Opens the action menu at `posicao` (global; none: under the "Mais" button).
    QCoro::Task<> menuParaTeste(std::optional<QPoint> posicao);
    // Test hooks: the menu answers this instead of asking the person; the screen's width.
    std::function<std::optional<AcaoDaMissao>(const QList<AcaoDaMissao>&)> escolherNoMenu;
    std::function<int()> larguraDaTelaParaTeste;

protected:
    void enterEvent(QEnterEvent* evento) override;
    void leaveEvent(QEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _montarFim();
    // On a screen under 600 wide without a position: a sheet from the bottom of the window.
    std::optional<AcaoDaMissao> _folha(const QList<AcaoDaMissao>& entradas);

    MissaoLonga _missao;
    bool _selecionada, _largo, _permiteControle;
    std::function<void()> _aoTocar;
    bool _passando = false;
    // A press held this long opens the action menu instead of selecting the row.
    static constexpr int kToqueLongoMs = 500;
    class QTimer* _toqueLongo = nullptr;
    bool _segurada = false;
    QHBoxLayout* _linha = nullptr;
    QWidget* _fim = nullptr;
    QToolButton* _mais = nullptr;
};

// The rows of the kept missions, each built only while in view.
class ListaDeMissoes : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ListaDeMissoes(QWidget* pai = nullptr);
    void definir(QList<MissaoLonga> missoes, std::optional<QString> selecionada, bool largo,
                 bool permiteControle, std::function<void(const QString&)> aoTocar);
    int alturaDaLinha() const;
    // Rows built now (the ones in view).
    int linhasConstruidas() const { return int(_linhas.size()); }
    LinhaDeMissao* linha(const QString& missaoId) const { return _linhas.value(missaoId); }

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void _posicionar(bool refazer);
    // At most this many rows are made in one pass; the rest of the view comes in the next turn
    // of the loop, so a screenful of rows never holds the window at once.
    static constexpr int kLinhasPorPasso = 6;
    bool _passoAgendado = false;
    // Rows made in this turn of the loop, and whether some in view were left for the next.
    int _feitasNestaVolta = 0;
    bool _faltouNestaVolta = false;

    QList<MissaoLonga> _missoes;
    std::optional<QString> _selecionada;
    bool _largo = true, _permiteControle = true;
    std::function<void(const QString&)> _aoTocar;
    QHash<QString, LinhaDeMissao*> _linhas;
};

class CentralDeMissoes : public QWidget {
    Q_OBJECT
public:
    CentralDeMissoes(QList<MissaoLonga> missoes, bool permiteControle, RecursosDaMissao recursosDaMissao,
                     std::function<void()> aoConfigurar = {}, QWidget* pai = nullptr);
    // New inputs from the host; the filter, search and selection stay.
    void definir(QList<MissaoLonga> missoes, bool permiteControle, RecursosDaMissao recursosDaMissao,
                 std::function<void()> aoConfigurar);

    FiltroDeMissoes filtro() const { return _filtro; }
    const QString& busca() const { return _busca; }
    bool largo() const;
    std::optional<MissaoLonga> selecionada() const;
    bool detalheAberto() const { return _detalheAberto; }
    DetalheDaMissao* detalhe() const;
    ListaDeMissoes* lista() const { return _lista; }

    void escolherFiltro(FiltroDeMissoes filtro);
    void limparFiltros();
    void tocar(const QString& missaoId);
    void voltarALista();

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void _redesenhar();
    // Not drawn while hidden: a central made before its page has its size would be drawn in the
    // narrow form, then again in the wide one; it is drawn when it shows.
    bool _pendente = false;
    // A detail where there was none is made in the next turn of the loop: the list shows first,
    // and the two never hold the window together.
    bool _detalheAgendado = false;
    bool _detalheNestaVez = false;
    bool _filtrado() const;
    QWidget* _vazio();
    std::optional<MissaoLonga> _selecionadaEntre(const QList<MissaoLonga>& mantidas) const;

    QList<MissaoLonga> _missoes;
    bool _permiteControle = true;
    RecursosDaMissao _recursosDaMissao;
    std::function<void()> _aoConfigurar;

    FiltroDeMissoes _filtro = FiltroDeMissoes::todas;
    QString _busca;
    std::optional<QString> _lembrada;
    bool _detalheAberto = false;
    std::optional<bool> _largoDesenhado;

    QMap<FiltroDeMissoes, QToolButton*> _chips;
    QLineEdit* _campo = nullptr;
    QLabel* _contagem = nullptr;
    QToolButton* _limpar = nullptr;
    QVBoxLayout* _conteudo = nullptr;
    QWidget* _corpo = nullptr;
    ListaDeMissoes* _lista = nullptr;
    QPointer<DetalheDaMissao> _detalhe;
    QString _assinaturaDoCorpo;
};
