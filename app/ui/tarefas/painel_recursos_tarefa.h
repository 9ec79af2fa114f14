#pragma once

// The resources of long tasks as text and small time charts: `PainelRecursosTarefa` for the tasks
// that run here (the account's, or one mission's), `GraficosDaTarefa` for one task's three charts
// (CPU, memory, disk) drawn by `LinhasDoGrafico`, and `PainelRecursosPareados` for the tasks of a
// paired computer, read from the snapshot it sent. Charts repaint only when given other samples;
// the panel keeps the card of a task it still shows and updates it in place, and rebuilds only
// while it is on screen.

#include "core/app_state/servicos.h"
#include "ui/tarefas/servicos_das_tarefas.h"
#include "core/base/json.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/recursos_tarefa.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class Tarefa;

namespace painel_recursos_tarefa {

using LeitorDaAmostra = std::function<std::optional<double>(const AmostraRecursosTarefa&)>;

// The series of one reader on a W × H chart: each stretch is a run of points joined by lines (a
// missing or non-finite value, or a gap of 35 s or more, starts a new one). x follows the time from
// the last sample over the span (first to last sample held to 10 s..30 min), y the value over the
// maximum (the fixed one, else 1.1 × the largest finite value of both readers, never below 1.0).
QList<QList<QPointF>> trechos(const QList<AmostraRecursosTarefa>& amostras, const LeitorDaAmostra& leitor,
                              double maximo, double largura, double altura);
double maximoDoGrafico(const QList<AmostraRecursosTarefa>& amostras, const LeitorDaAmostra& tarefa,
                       const LeitorDaAmostra& computador, std::optional<double> fixo);
// "Em andamento", "Pausada", "Concluída", "Falhou", "Parada" (translated).
QString rotuloDoEstado(const Tarefa& tarefa);

inline constexpr QRgb kCorDaTarefa = 0xFF1774C8;
inline constexpr QRgb kCorDoComputador = 0xFF16815A;

} // namespace painel_recursos_tarefa

// One chart: three grid lines and the task's (blue) and the computer's (green) series.
class LinhasDoGrafico : public QWidget {
    Q_OBJECT
public:
    LinhasDoGrafico(painel_recursos_tarefa::LeitorDaAmostra tarefa,
                    painel_recursos_tarefa::LeitorDaAmostra computador, std::optional<double> maximo,
                    QWidget* pai = nullptr);
    // Repaints only when the samples differ from the ones it has.
    void definir(const QList<AmostraRecursosTarefa>& amostras);
    int pinturas() const { return _pinturas; }
    const QList<AmostraRecursosTarefa>& amostras() const { return _amostras; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    painel_recursos_tarefa::LeitorDaAmostra _tarefa, _computador;
    std::optional<double> _maximo;
    QList<AmostraRecursosTarefa> _amostras;
    int _pinturas = 0;
};

// The card of one task's charts; its texts and charts change in place with `definir`.
class GraficosDaTarefa : public QWidget {
    Q_OBJECT
public:
    explicit GraficosDaTarefa(const QList<AmostraRecursosTarefa>& amostras = {}, QWidget* pai = nullptr);
    void definir(const QList<AmostraRecursosTarefa>& amostras);
    QList<LinhasDoGrafico*> graficos() const { return {_cpu, _memoria, _disco}; }

private:
    QLabel *_linhaCpu = nullptr, *_linhaMemoria = nullptr, *_linhaDisco = nullptr, *_saida = nullptr,
           *_aguardando = nullptr;
    LinhasDoGrafico *_cpu = nullptr, *_memoria = nullptr, *_disco = nullptr;
};

class PainelRecursosTarefa : public QWidget {
    Q_OBJECT
public:
    // `missao`: one mission's tasks (none: the account's); `cabecalho`: the heading on top.
    // It follows the open conversation's mission, the missions, the tasks and their samples
    // of `servicos`.
    explicit PainelRecursosTarefa(std::optional<MissaoLonga> missao, bool cabecalho, QWidget* pai = nullptr,
                                  ServicosDasTarefas servicos = {});

    // Redraws now (the listeners ask for one after the event that changed something).
    void redesenhar();
    int redesenhos() const { return _redesenhos; }
    int cartoesFeitos() const { return _cartoesFeitos; }

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void _pedirRedesenho();

    std::optional<QString> _missaoId;
    std::optional<QString> _conversaId;
    bool _cabecalho = false;
    ServicosDasTarefas _servicos;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _local = nullptr;
    QWidget* _vazio = nullptr;
    QString _assinaturaDoVazio;
    struct CartaoDaTarefa {
        QWidget* caixa = nullptr;
        QLabel* titulo = nullptr;
        GraficosDaTarefa* graficos = nullptr;
    };
    QHash<QString, CartaoDaTarefa> _cartoes;
    QStringList _ordem;
    bool _pendente = false;
    bool _sujo = false;
    int _redesenhos = 0;
    int _cartoesFeitos = 0;
};

// The same for the tasks of a paired computer, from the snapshot its page received.
class PainelRecursosPareados : public QWidget {
    Q_OBJECT
public:
    PainelRecursosPareados(std::optional<Json> recursos, bool alcancavel, bool comRecursos,
                           QWidget* pai = nullptr);

    // A finite number from 0 to `maximo` (10^12 when none), else none.
    static std::optional<double> numeroParaTeste(const Json* valor,
                                                 std::optional<double> maximo = std::nullopt);
    // An integer 0..9·10^18, else none.
    static std::optional<qint64> contagemParaTeste(const Json* valor);
    // A count of ms since the epoch at most 5 minutes ahead of `agoraMs`, as a local time.
    static std::optional<QDateTime> dataParaTeste(const Json* valor, qint64 agoraMs);
    // A map with a valid "at" at most 30 minutes old, as a sample; else none.
    static std::optional<AmostraRecursosTarefa> amostraParaTeste(const Json& entrada, qint64 agoraMs);
    // The label of a task's or mission's state name.
    static QString _estado(const QString& nome);
};
