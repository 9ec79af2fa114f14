#pragma once

// The small status mark of each conversation in the list: working, needs you, failed,
// or finished while you were elsewhere. StatusDasConversas watches the sources of work
// (the central state object, the task registry, the mission registry), remembers what
// the person has already seen and notifies when a mark may have changed. Questions to
// the person count as open waits of the conversation bound to the work's zone.

#include "core/registros/trabalho_na_lista.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>
#include <utility>

// In order of urgency: each value is more urgent than the ones before it.
enum class StatusNaLista { nenhum, concluido, rodando, atencao, falhou };

using MapaDeTrabalho = QHash<QString, TrabalhoNaLista>;

class MissoesLongas;
class Tarefas;

namespace status_na_lista {

// "StatusNaLista." followed by the value's name.
QString textoDe(StatusNaLista status);

// Conversations that need the person because of paused background work: paused tasks
// of this account and missions paused, at their limit or waiting to continue.
QSet<QString> conversasQuePrecisamDeVoce(const Tarefas& tarefas, const MissoesLongas& missoes);

struct ResumoDaPasta {
    int rodando = 0;
    StatusNaLista status = StatusNaLista::nenhum;
};

// Per folder, in the order folders are first met: how many of its conversations run and
// the most urgent mark among them. Conversations without a folder are left out.
QList<std::pair<QString, ResumoDaPasta>>
resumoPorPasta(const QHash<QString, StatusNaLista>& marcas, const MapaDeTrabalho& trabalho,
               const std::function<QString(const QString&)>& pastaDe);

} // namespace status_na_lista

// The root makes the one every screen and wing reads (servicos::statusDasConversas()).
class StatusDasConversas : public QObject {
    Q_OBJECT
public:
    StatusDasConversas() = default;

    using FuncaoConversaAberta = std::function<std::optional<QString>()>;
    using FuncaoTrabalho = std::function<MapaDeTrabalho()>;
    using FuncaoPrecisam = std::function<QSet<QString>()>;

    // Starts (or restarts) watching: any notification of the sources (objects with a
    // mudou() signal) schedules one recomputation after the current event's work.
    // `precisam` answers the conversations that need the person.
    void vigiar(const QList<QObject*>& fontes, FuncaoConversaAberta conversaAberta, FuncaoTrabalho trabalho,
                FuncaoPrecisam precisam);
    // Stops watching: no source's notification, nor a recomputation already scheduled, reads
    // anything more.
    void deixarDeVigiar();

    // Updates the remembered state from one observation; true when a mark may have changed.
    bool observar(const MapaDeTrabalho& trabalho, const std::optional<QString>& aberta,
                  const QSet<QString>& precisam);
    StatusNaLista de(const QString& id, TrabalhoNaLista trabalho, bool precisa) const;
    // Every conversation with a mark (nenhum left out).
    QHash<QString, StatusNaLista> todos(const MapaDeTrabalho& trabalho, const QSet<QString>& precisam) const;
    bool aguardando(const QString& id) const { return _esperas.value(id) > 0; }
    // An id given twice counts twice.
    int concluidasNaoLidas(const QList<QString>& ids) const;

    // Runs `acao` with the conversation bound to its zone.
    template <typename T>
    static QCoro::Task<T> naConversa(Zona zona, QString id, std::function<QCoro::Task<T>(Zona)> acao) {
        co_return co_await acao(zona.comConversa(id));
    }
    static std::optional<QString> conversaDaZona(const Zona& zona) { return zona.conversa; }

    // Runs an action that waits for the person, counted as an open wait of the zone's
    // conversation while it runs (also when it fails).
    template <typename T> QCoro::Task<T> aguardandoEnquanto(Zona zona, std::function<QCoro::Task<T>()> acao) {
        const QString id = zona.conversa.value_or(QString());
        if (id.isEmpty()) co_return co_await acao();
        _abrirEspera(id);
        QPointer<StatusDasConversas> self(this);
        struct Fechar {
            QPointer<StatusDasConversas> s;
            QString id;
            ~Fechar() {
                if (s) s->_fecharEspera(id);
            }
        } fechar{self, id};
        co_return co_await acao();
    }

    int recalculosParaTeste() const { return _contagemDeRecalculos; }

Q_SIGNALS:
    void mudou();

private Q_SLOTS:
    void _agendar();

private:
    void _recalcular();
    void _abrirEspera(const QString& id);
    void _fecharEspera(const QString& id);

    MapaDeTrabalho _lembrado;
    QSet<QString> _concluidasNaoLidas;
    QSet<QString> _falhasVistas;
    QSet<QString> _necessidadesVistas;
    QHash<QString, int> _esperas;
    bool _recalculoPendente = false;
    QList<QMetaObject::Connection> _ligacoes;
    FuncaoConversaAberta _conversaAberta;
    FuncaoTrabalho _trabalho;
    FuncaoPrecisam _precisam;
    int _contagemDeRecalculos = 0;
};
