#pragma once

// The attendant's messages report: how the inbox's conversations were answered over the last
// 7, 30 or 90 days (received and sent, the AI's and the team's shares, first-response times,
// hand-overs and why, suggestions, messages per day, breakdowns by channel, account, agent and
// member), narrowed to one account, agent or member, and exported as the PDF or CSV file the
// server makes. Only the latest load's answer is kept; an export is written to a private
// folder under a name no server text can steer.

#include "core/base/json.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

class RelatorioDeMensagens : public QWidget {
    Q_OBJECT
public:
    explicit RelatorioDeMensagens(std::function<SessaoDeMensagens()> sessao = {}, QWidget* pai = nullptr);

    // "dias" always; "conta", "agente" and "membro" when chosen.
    MensagensApi::Consulta query() const;
    QCoro::Task<> carregar();
    QCoro::Task<> exportar(QString tipo);
    void escolherPeriodo(int dias);
    // "conta", "agente" or "membro"; an empty id is everyone.
    void escolherFiltro(const QString& filtro, const QString& id);

    const std::optional<Json>& resposta() const { return _resposta; }
    const std::optional<QString>& erro() const { return _erro; }

    // Seconds as the report shows them: "–" when absent, whole seconds under a minute, else
    // whole minutes (halves away from zero).
    static QString tempo(const std::optional<double>& segundos);
    // "lumora-mensagens-" + the answer's "de" + "-" + its "ate" + "." + kind; the dates keep
    // only letters, digits, "-" and "_".
    static QString nomeDoArquivo(const std::optional<Json>& resposta, const QString& tipo);

private:
    void _redesenhar();

    std::function<SessaoDeMensagens()> _sessao;
    int _dias = 30;
    QString _conta;
    QString _agente;
    QString _membro;
    std::optional<Json> _resposta;
    std::optional<QString> _erro;
    quint64 _pedido = 0;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _centro = nullptr;
    QWidget* _rolagem = nullptr;
};
