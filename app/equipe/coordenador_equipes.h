#pragma once

// Keeps every agent team of this computer in "equipes/equipes.json", starts the fronts
// that are ready as background worker tasks and moves a front on when its task ends.
// It never starts workers itself: its host does.

#include "core/tarefas/tarefas.h"
#include "equipe/anfitriao_do_coordenador.h"
#include "equipe/equipes_agentes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class CoordenadorEquipes : public QObject {
    Q_OBJECT
public:
    // The program's is the root's (servicos::coordenadorEquipes()), made on the root's host and
    // handed to the tool bodies through their host and to the screens; a test's fresh root makes
    // a fresh one. A test about the teams alone makes its own.
    explicit CoordenadorEquipes(AnfitriaoDoCoordenador& anfitriao) : _anfitriao(anfitriao) {}

    QCoro::Task<> carregar();
    QCoro::Task<> adicionar(PlanoEquipeAgentes plano);
    std::optional<PlanoEquipeAgentes> porConversa(const QString& conversaId) const;
    std::optional<PlanoEquipeAgentes> porId(const QString& equipeId) const;
    // In insertion order.
    const QList<PlanoEquipeAgentes>& equipes() const { return _equipes; }
    QCoro::Task<QList<Tarefa>> iniciarProntas(QString equipeId);
    QCoro::Task<> registrarMensagem(QString equipeId, MensagemEquipeAgentes mensagem);
    QCoro::Task<> sincronizarTarefa(Tarefa tarefa);
    QCoro::Task<> aguardarPendencias();

    // Where an unreadable teams file was copied on the last load; empty when none.
    QString copiaDoIlegivel() const { return _copiaDoIlegivel; }

    QString arquivoParaTeste() const;
    QCoro::Task<> persistirParaTeste();
    static QString instrucaoParaTeste(const PlanoEquipeAgentes& plano, const FrenteAgente& frente);

Q_SIGNALS:
    void mudou();
    void pendenciaTerminou();

private:
    PlanoEquipeAgentes* _plano(const QString& equipeId);
    // Stores under the plan's id: replaces the team with that id in place, else appends.
    void _guardar(PlanoEquipeAgentes plano);

    AnfitriaoDoCoordenador& _anfitriao;
    QList<PlanoEquipeAgentes> _equipes;
    QSet<quint64> _pendentes;
    quint64 _proximaPendencia = 0;
    // "team/front" of fronts whose worker is being started, so two starts of one team
    // never hand the same front to two workers.
    QSet<QString> _iniciando;
    QString _copiaDoIlegivel;

    void _dispararInicioPendente(const QString& equipeId);
    QCoro::Task<> _iniciarProntasSemPerderFalha(QString equipeId);
};
