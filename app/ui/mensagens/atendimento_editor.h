#pragma once

// The full-page form in which an administrator of a channel account creates or changes one
// record of the inbox's customer-service layer: a canned reply, a macro, a label, a help-centre
// article, or the inbox's configuration (business hours, teams, service levels, surveys and the
// campaign limit). It edits a private deep copy and sends nothing: the settings page saves what
// it hands back. Fields are checked only when "Salvar" is pressed.

#include "core/base/json.h"
#include "mensagens/atendente/atendimento_modelos.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AtendimentoCliente;
class QLabel;
class QVBoxLayout;

class EditorAtendimento : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaisAcoes = 10;
    static constexpr int kMaisIntervalos = 4;

    // `tipo`: "respostas", "macros", "etiquetas", "artigos" or "config" (never given a record).
    EditorAtendimento(QString tipo, QString idioma, const RetratoAtendimento& retrato,
                      std::optional<Json> registro, QList<Json> pessoas, QWidget* pai = nullptr);

    const QString& tipo() const { return _tipo; }
    const Json& dados() const { return _dados; }
    bool horarioLigado() const { return _horarioLigado; }
    // Checks every field (each failing one shows its message under it) and, for a macro, its
    // actions; a valid form is handed on through `salvou`.
    bool salvar();
    // Only the bar saying the account changed stays: the record belongs to another session.
    void contaMudou();
    bool mostraContaMudou() const { return _contaMudou; }

    // The editor in a panel over `contexto`, following `cliente` (the account-changed bar once
    // it is no longer current). A valid "Salvar" hands the record to `guardar`, and the panel
    // closes when that answers true (the server took it); otherwise the form stays as typed.
    // Answers the record that was kept, none when the person left without one.
    static QCoro::Task<std::optional<Json>> abrir(QWidget* contexto, QString tipo, QString idioma,
                                                  RetratoAtendimento retrato, std::optional<Json> registro,
                                                  QList<Json> pessoas, QPointer<AtendimentoCliente> cliente,
                                                  std::function<QCoro::Task<bool>(Json)> guardar);
    // While the record is being saved "Salvar" waits.
    void definirSalvando(bool sim);

Q_SIGNALS:
    void salvou();
    void saiu();

private:
    struct Regra {
        QLabel* erro = nullptr;
        std::function<std::optional<QString>()> falha;
    };

    QString _t(const QString& portugues) const;
    void _refazer();
    void _avisar(const QString& texto);
    QLabel* _rotulo(const QString& texto);
    // The message under a field, named after it ("-erro").
    QLabel* _erroSob(QVBoxLayout* onde, const QString& campo);
    // The field builders every kind shares.
    void _texto(QVBoxLayout* onde, const QString& rotulo, const QString& chave, const QString& ajuda = {},
                int limite = 120, int linhas = 1, bool obrigatorio = true);
    void _escolha(QVBoxLayout* onde, const QString& nome, const QString& rotulo, const QString& atual,
                  const QList<std::pair<QString, QString>>& opcoes, std::function<void(QString)> mudar);
    QWidget* _numero(const QString& nome, const QString& rotulo, qint64 atual,
                     std::function<void(qint64)> mudar, qint64 maximo);
    QWidget* _hora(const QString& nome, qint64 minutos, std::function<void(qint64)> mudar);
    // The kinds' own parts.
    void _respostas(QVBoxLayout* coluna);
    void _etiquetas(QVBoxLayout* coluna);
    void _macro(QVBoxLayout* coluna);
    void _configuracao(QVBoxLayout* coluna);
    void _horarios(QVBoxLayout* coluna);
    void _equipes(QVBoxLayout* coluna);

    QString _tipo;
    QString _idioma;
    RetratoAtendimento _retrato;
    QList<Json> _pessoas;
    Json _dados = Json::object();
    bool _horarioLigado = false;
    bool _contaMudou = false;
    bool _salvando = false;
    QList<Regra> _regras;
    QLabel* _titulo = nullptr;
    QWidget* _salvar = nullptr;
    QWidget* _rolagem = nullptr;
    QVBoxLayout* _coluna = nullptr;
};
