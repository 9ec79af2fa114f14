#pragma once

// The safety and diagnostics page ("Segurança e diagnóstico"): the export of a sanitised
// diagnostic file a person can hand to support. The file holds the version, the platform, the
// safety preferences, the coding scoreboard's counts and its newest events, the permission
// decisions counted by kind and a summary of the long missions; everything goes through the
// diagnostic sanitiser of the redactor, so no secret, e-mail address or home folder reaches it.
// Opened from the settings hub and from the long tasks page.

#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/turno/metricas_coding.h"
#include "ui/base/servicos_da_interface.h"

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

// What the diagnostic reads: the preferences and local metrics, the permission history and
// the long missions.
struct FontesDoDiagnostico {
    Store& loja = servicos::store();
    Permissoes& permissoes = servicos::permissoes();
    MissoesLongas& missoes = servicos::missoesLongas();
};

// The diagnostic object, in the order the file shows it; without an evaluation result the local
// evaluation runs now.
Json montarDiagnostico(const std::optional<ResultadoAvaliacoesCoding>& avaliacao = std::nullopt,
                       FontesDoDiagnostico fontes = {});
// That object as the exported text: every text sanitised, indented by two spaces.
QString textoDoDiagnostico(const std::optional<ResultadoAvaliacoesCoding>& avaliacao = std::nullopt,
                           FontesDoDiagnostico fontes = {});

} // namespace diagnostico_coding

class DiagnosticoCodingPage : public QWidget {
    Q_OBJECT
public:
    // The exported file reads `fontes`; a theme change told by `avisos` draws the page again.
    explicit DiagnosticoCodingPage(QWidget* pai = nullptr, diagnostico_coding::FontesDoDiagnostico fontes = {},
                                   tema::Avisos& avisos = servicos_ui::avisos());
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

    diagnostico_coding::FontesDoDiagnostico _fontes;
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
