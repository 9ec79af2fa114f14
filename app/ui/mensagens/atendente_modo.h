#pragma once

// The form that chooses how the AI attendant acts on one inbox, or as the person's default for
// the inboxes they own: the mode, the agent that answers and the scope rules (which
// conversations, only new contacts, only outside office hours, only some labels, only some
// channels). It sends nothing: "Salvar" hands the new configuration back to whoever opened
// it, and a dismissed panel hands back nothing.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QWidget>
#include <optional>

class QLineEdit;
class QVBoxLayout;

class EditorDeModo : public QWidget {
    Q_OBJECT
public:
    struct ConversaOferecida {
        QString id;
        QString nome;
    };

    EditorDeModo(bool padrao, std::optional<Json> config, QList<Json> agentes,
                 QList<ConversaOferecida> conversas, QStringList canais, QWidget* pai = nullptr);

    // The configuration "Salvar" hands back, from the form as it stands.
    Json configuracao() const;
    bool podeSalvar() const;
    // A "HH:MM" text as the time picker opens on it: 09 for an hour that is not a number, 00
    // for such a minute.
    static QTime horaDe(const QString& texto);
    // The editor in a dialog panel over `contexto` (at most 680 by 720): the configuration
    // saved, or none when dismissed.
    static QCoro::Task<std::optional<Json>> abrir(QWidget* contexto, bool padrao, std::optional<Json> config,
                                                  QList<Json> agentes, QList<ConversaOferecida> conversas,
                                                  QStringList canais);

    // The form's values, for whoever drives it (the form's own controls set them too).
    void escolherModo(const QString& modo);
    void adicionarEtiqueta(const QString& texto);
    void alternarDia(int dia);
    void definirHora(bool inicio, QTime hora);
    const QString& modo() const { return _modo; }

Q_SIGNALS:
    void salvou(Json configuracao);

private:
    void _reconstruir();
    QCoro::Task<> _hora(bool inicio);

    bool _padrao;
    QList<Json> _agentes;
    QList<ConversaOferecida> _ofertas;
    QStringList _canaisOferecidos;

    QString _modo;
    QString _agente;
    QString _conversas = QStringLiteral("todas");
    QStringList _lista;
    bool _soNovos = false;
    QStringList _etiquetas;
    bool _horarioLigado = false;
    QList<int> _dias{0, 1, 2, 3, 4};
    QString _inicio = QStringLiteral("09:00");
    QString _fim = QStringLiteral("18:00");
    QString _fuso = QStringLiteral("America/Sao_Paulo");
    QStringList _canais;

    QVBoxLayout* _coluna = nullptr;
};
