#pragma once

// The problems list of the file open in the project panel's editor: the language server's
// diagnostics in a modal panel with a severity filter (all, errors, warnings, information),
// sorted by severity; choosing one closes the panel with it, so the editor can go there.

#include "core/terminal/resumo_de_testes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QToolButton;

namespace painel_de_problemas {

using Severidade = ProblemaCodigo::Severidade;

// The problems of that severity (all without one), errors first, then warnings, then
// information; problems of one severity keep their order.
QList<ProblemaCodigo> filtrados(const QList<ProblemaCodigo>& problemas, std::optional<Severidade> filtro);
qsizetype contar(const QList<ProblemaCodigo>& problemas, Severidade severidade);
// "<file name> · Linha L, coluna C", then " · <code>" when there is one.
QString subtitulo(const ProblemaCodigo& problema);

// The panel's content: the header with the total, the chips, the filtered rows (made again
// only when the filter changes).
class PainelDeProblemas : public QWidget {
    Q_OBJECT
public:
    PainelDeProblemas(QList<ProblemaCodigo> problemas, std::function<void(ProblemaCodigo)> escolher,
                      QWidget* pai = nullptr);
    std::optional<Severidade> filtro() const { return _filtro; }
    void definirFiltro(std::optional<Severidade> filtro);

private:
    void _desenhar();
    QList<ProblemaCodigo> _problemas;
    std::function<void(ProblemaCodigo)> _escolher;
    std::optional<Severidade> _filtro;
    QList<QToolButton*> _chips;
    QListWidget* _lista = nullptr;
    QLabel* _vazio = nullptr;
};

// Opens the panel over the window of `contexto` (72 % of its height, at most 560); the
// chosen problem, none when dismissed.
QCoro::Task<std::optional<ProblemaCodigo>> mostrar(QWidget* contexto, QList<ProblemaCodigo> problemas);

} // namespace painel_de_problemas
