#pragma once

// The safety and diagnostics page ("Segurança e diagnóstico"): the export of a sanitised
// diagnostic file a person can hand to support. The file holds the version, the platform, the
// safety preferences, the coding scoreboard's counts and its newest events, the permission
// decisions counted by kind and a summary of the long missions; everything goes through the
// diagnostic sanitiser of the redactor, so no secret, e-mail address or home folder reaches it.
// Opened from the settings hub and from the long tasks page.

#include "core/base/json.h"
#include "core/turno/metricas_coding.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace diagnostico_coding {

// The diagnostic object, in the order the file shows it; without an evaluation result the local
// evaluation runs now.
Json montarDiagnostico(const std::optional<ResultadoAvaliacoesCoding>& avaliacao = std::nullopt);
// That object as the exported text: every text sanitised, indented by two spaces.
QString textoDoDiagnostico(const std::optional<ResultadoAvaliacoesCoding>& avaliacao = std::nullopt);

} // namespace diagnostico_coding

class DiagnosticoCodingPage : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticoCodingPage(QWidget* pai = nullptr);
    ~DiagnosticoCodingPage() override;

    // Where to save (a system dialog by default): the path chosen, or none when the person
    // cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString sugestao)> escolherOndeSalvar;

    bool exportando() const { return _exportando; }
    const std::optional<ResultadoAvaliacoesCoding>& avaliacao() const { return _avaliacao; }
    QPushButton* botaoExportar() const { return _exportar; }

    // Runs the local evaluation and shows its result until the page closes.
    void avaliar();
    // Asks where, writes the sanitised diagnostic there (replacing a file) and says so.
    QCoro::Task<> exportar();

private:
    void _redesenhar();
    QWidget* _cartaoDaAvaliacao();

    bool _exportando = false;
    std::optional<ResultadoAvaliacoesCoding> _avaliacao;
    QWidget* _cartao = nullptr;
    QLabel* _tituloDaAvaliacao = nullptr;
    QVBoxLayout* _casos = nullptr;
    QLabel* _resultado = nullptr;
    QPushButton* _exportar = nullptr;
    QWidget* _girador = nullptr;
    std::shared_ptr<bool> _vivo;
};
