#pragma once

// A website chat's report: the figures the inbox server computes for one chat over a period
// (counts, times, satisfaction, breakdowns by department, page and hour), optionally beside
// the previous period's, and the same report exported as a CSV file the person saves. Every
// figure and the CSV text itself come from the server as they are.

#include "core/base/json.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Interruptor;

class RelatorioDoChatSite : public QWidget {
    Q_OBJECT
public:
    explicit RelatorioDoChatSite(Json chat, QWidget* pai = nullptr);
    QSize sizeHint() const override { return {900, 1000}; }

    // The query of a report request: "dias", "comparar", then "desde" and "ate" when typed.
    MensagensApi::Consulta _query() const;
    QCoro::Task<> _carregar();
    QCoro::Task<> _csv();
    void _escolherPeriodo(int dias);

    int dias() const { return _dias; }
    bool carregando() const { return _carregando; }
    const std::optional<Json>& relatorio() const { return _relatorio; }
    const QString& erro() const { return _erro; }

    // The label and count of a breakdown item.
    static QString rotuloDoItem(const Json& item);
    static QString contagemDoItem(const Json& item);

Q_SIGNALS:
    void fechar();

private:
    void _redesenhar();

    const Json _chat;
    int _dias = 30;
    bool _comparar = true;
    bool _carregando = false;
    std::optional<Json> _relatorio;
    QString _erro;
    quint64 _pedido = 0;
    QLineEdit* _desde = nullptr;
    QLineEdit* _ate = nullptr;
    QList<QPushButton*> _chips;
    Interruptor* _interruptor = nullptr;
    QPushButton* _aplicar = nullptr;
    QPushButton* _exportar = nullptr;
    QWidget* _barra = nullptr;
    QVBoxLayout* _figuras = nullptr;
};

namespace chat_do_site {

// Opens the report page of `chat` over the window of `contexto`; done when it closes.
QCoro::Task<> abrirRelatorioDoChatSite(QWidget* contexto, Json chat);

// The export's file name: "lumora-sitechat-" + the chat id + ".csv", the id kept to letters,
// digits, "-" and "_" so no server text can reach another folder.
QString nomeDoCsvDoChat(const QString& id);

} // namespace chat_do_site
