#pragma once

// The compact meter of this computer as a build executor, shown beside the resources of missions
// that run here: CPU, memory in use, GPU and free disk, each with its latest value and a small line
// of its recent history. While shown it measures the computer every 10 s and keeps the samples in
// the shared resource store under a reserved id, so a meter shown again draws its history at once.
// Also the two questions that decide whether it is shown: which missions run here, and whether one
// given mission does.

#include "core/app_state/servicos.h"
#include "core/tarefas/missao_longa.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
namespace relogio {
class Temporizador;
}

namespace recursos_executor_local {

// The id under which the meter's samples live in `RecursosTarefaLonga`.
inline constexpr const char16_t* kIdDoExecutorLocal = u"__executor_local__";

// A GPU reading: its memory in MB and its use in percent, each when known.
struct LeituraDeGpu {
    std::optional<double> memoriaMb;
    std::optional<double> uso;
};
using LeitorDeGpu = std::function<QCoro::Task<std::optional<LeituraDeGpu>>()>;

// This system has no GPU reader: always none.
QCoro::Task<std::optional<LeituraDeGpu>> lerGpuLocal();

// With an executor id (trimmed), exactly "local:" followed by this device's id; without one, the
// executor label, trimmed and lower-cased, is "macos local". The device's id is the one `loja`
// keeps.
bool missaoRodaNesteAparelho(const MissaoLonga& missao, const Store& loja = servicos::store());
// The missions in progress (newest update first) of a conversation the current account sees that
// run here.
QList<MissaoLonga> missoesLocaisEmAndamento(const Tarefas& tarefas = servicos::tarefas(),
                                            const MissoesLongas& missoes = servicos::missoesLongas(),
                                            const Store& loja = servicos::store());

// "12,5 %"-style value with one decimal and the unit, or "Sem leitura" (translated) when missing or
// not finite.
QString valorComUnidade(std::optional<double> valor, const QString& unidade);

} // namespace recursos_executor_local

// The history line of one meter row: evenly spaced by position (missing entries counted), broken at
// missing values, scaled to the given maximum or to 1.1 × the largest value (never below 1.0).
class SerieDoExecutorLocal : public QWidget {
    Q_OBJECT
public:
    explicit SerieDoExecutorLocal(QWidget* pai = nullptr);
    // Repaints only when the length or the last entry changed.
    void definir(const QList<std::optional<double>>& serie, std::optional<double> maximo, const QColor& cor);
    int pinturas() const { return _pinturas; }

    // The stretches drawn on a W × H canvas: none when the series holds at most one finite number.
    static QList<QList<QPointF>> trechos(const QList<std::optional<double>>& serie,
                                         std::optional<double> maximo, double largura, double altura);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QList<std::optional<double>> _serie;
    std::optional<double> _maximo;
    QColor _cor;
    int _pinturas = 0;
};

class RecursosDoExecutorLocal : public QWidget {
    Q_OBJECT
public:
    explicit RecursosDoExecutorLocal(
        recursos_executor_local::LeitorDeGpu leitorDeGpu = &recursos_executor_local::lerGpuLocal,
        qint64 periodoMs = 10'000, QWidget* pai = nullptr,
        RecursosTarefaLonga& recursos = servicos::recursosDasTarefas());
    ~RecursosDoExecutorLocal() override;

    bool medido() const { return _medido; }
    bool medindo() const { return _medindo; }
    int medicoes() const { return _medicoes; }

protected:
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _redesenhar();
    QWidget* _linha(const QString& nome, const QString& rotulo, const QString& valor,
                    std::optional<double> fracao, const QList<std::optional<double>>& serie,
                    std::optional<double> maximo);

    recursos_executor_local::LeitorDeGpu _leitor;
    qint64 _periodoMs;
    // Where the samples are kept, under the meter's reserved id.
    RecursosTarefaLonga& _recursos;
    relogio::Temporizador* _relogio = nullptr;
    QVBoxLayout* _coluna = nullptr;
    std::optional<recursos_executor_local::LeituraDeGpu> _gpu;
    bool _medido = false;
    bool _medindo = false;
    int _medicoes = 0;
    // The rows built: the values change in place, the rows are made once.
    struct Linha {
        QLabel* valor = nullptr;
        QWidget* barra = nullptr;
        SerieDoExecutorLocal* serie = nullptr;
    };
    QHash<QString, Linha> _linhas;
    QLabel* _nota = nullptr;

    // One measurement: nothing while another runs.
    QCoro::Task<> _medir();
};
