#pragma once

// Message rows kept alive in a lazy list. A conversation builds only the rows near the
// view; rows that scroll away are discarded and built again when they come back, except
// the 40 rows built last (across every list), which the register `MemoriaDaConversa`
// keeps. A kept row out of view keeps showing what it showed: new content waits until the
// list lays the row out again (see ListaDeMensagens).

#include "ui/base/servicos_da_interface.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// Runs `fn` once the current event (the "frame") has been handled, unless `contexto` is
// gone by then.
void depoisDoQuadro(QObject* contexto, std::function<void()> fn);

// The register of the rows built last, across every list of the window.
class MemoriaDaConversa {
public:
    static constexpr int limite = 40;

    MemoriaDaConversa();

    // The row was just built: it moves to the most recent place; `aviso` is called when
    // it drops out of the kept rows (once, after the frame in which it dropped out).
    void tocar(const QString& identidade, std::function<void()> aviso);
    bool estaViva(const QString& identidade) const { return _vivas.contains(identidade); }
    // Drops the identity without calling its callback.
    void esquecer(const QString& identidade);
    // Least recently built first.
    const QList<QString>& ordem() const { return _ordem; }
    bool varreduraAgendada() const { return _varreduraAgendada; }

private:
    void _agendarVarredura();
    void _varrer();

    QList<QString> _ordem;
    QSet<QString> _vivas;
    QHash<QString, std::function<void()>> _avisos;
    bool _varreduraAgendada = false;
    // Sweeps scheduled by an instance that a test reset since are dropped.
    QObject _guarda;
};

// One row of a lazy list. `construir` is the row's build: it touches the register and
// shows the content it is given (by running its `aplicar`), unless the row is kept alive
// out of the list's laid-out range, where the content waits for the row's return.
// The row has no layout of its own: its child fills it, and its sizes are the child's. A
// child that changes size asks the row (a layout request the list watches), never the
// list's view, and a pass resizes the child directly instead of activating a box around it.
class MensagemViva : public QWidget {
    Q_OBJECT
public:
    // The row enters the register `memoria` gives, asked for at each use (tests make it again).
    MensagemViva(const QString& idDaLinha, QWidget* filho, QWidget* pai = nullptr,
                 std::function<MemoriaDaConversa&()> memoria = &servicos_ui::memoriaDaConversa);
    ~MensagemViva() override;

    const QString& idDaLinha() const { return _id; }
    QWidget* filho() const { return _filho; }
    // `versao` names the content: the same version is not shown again.
    void construir(const QString& versao, std::function<void()> aplicar);
    // The list asks whether to keep the row while it is out of range.
    bool querFicarViva() const;
    // Set by the list: the row is held only because it wants to stay alive.
    void definirForaDoAlcance(bool fora) { _foraDaTela = fora; }
    bool foraDoAlcance() const { return _foraDaTela; }
    // The list laid the row out again.
    void voltouAMedir();
    // The list discards the row: it leaves the register now (its deletion may come later).
    void descartar();

    bool esperandoMedida() const { return _esperandoMedida; }
    const std::optional<QString>& mostrado() const { return _mostrado; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int largura) const override;

protected:
    void resizeEvent(QResizeEvent* evento) override;

Q_SIGNALS:
    // The row dropped out of the kept rows: the list may discard it when out of range.
    void desejoMudou();

private:
    QString _id;
    QWidget* _filho;
    std::function<MemoriaDaConversa&()> _memoria;
    std::optional<QString> _mostrado;
    bool _esperandoMedida = false;
    bool _foraDaTela = false;
    bool _descartada = false;
    QString _versaoPendente;
    std::function<void()> _pendente;
};
