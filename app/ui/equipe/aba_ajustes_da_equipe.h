#pragma once

// The settings tab of the team settings page: the team's identity, who pays and the cap per
// member, whom the team AI consults, what members may create or share, the person's own
// mute, and leaving or deleting the team. Every write goes through the team detail's action
// wrapper; who may change what is read from the detail at each build.

#include "core/base/json.h"
#include "equipe/equipe_estado.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class DetalheDaEquipe;
class QVBoxLayout;

class AbaAjustesDaEquipe : public QWidget {
    Q_OBJECT
public:
    AbaAjustesDaEquipe(ResumoEquipe equipe, EquipeEstado& estado, QWidget* pai = nullptr);

    DetalheDaEquipe& detalhe() const { return *_detalhe; }
    void redesenhar();

    QCoro::Task<> _renomear();
    QCoro::Task<> _trocarLogo();
    QCoro::Task<> _tirarLogo();
    QCoro::Task<> _descrever();
    QCoro::Task<> _teto();
    QCoro::Task<> _escolher(QWidget* linha, QString chave);
    QCoro::Task<> _sair();
    QCoro::Task<> _apagar();

private:
    QString _base() const;
    QWidget* _permissao(const QString& chave, const QString& titulo, const QString& descricao, bool admin);

    ResumoEquipe _equipe;
    DetalheDaEquipe* _detalhe;
    QVBoxLayout* _raiz;
    QWidget* _conteudo = nullptr;
};
