#pragma once

// The members tab of the team settings page: the people of one team with their roles and
// presence, the member menu (copy, direct conversation, block, and for the owner and admins
// roles, removal and ownership), and for admins the pending invitations with the two ways of
// inviting (by e-mail, by a link).

#include "core/base/json.h"
#include "equipe/equipe_estado.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

class DetalheDaEquipe;
class QLineEdit;
class QVBoxLayout;

class AbaMembrosDaEquipe : public QWidget {
    Q_OBJECT
public:
    AbaMembrosDaEquipe(ResumoEquipe equipe, EquipeEstado& estado, std::function<void(QString)> conversaDireta,
                       QWidget* pai = nullptr);

    DetalheDaEquipe& detalhe() const { return *_detalhe; }
    const QList<Json>& convites() const { return _convites; }

    // Reads the detail, then (for admins) the pending invitations.
    QCoro::Task<> _carregar();
    // The member menu at `global`; the chosen entry runs unless the account changed.
    QCoro::Task<> _menuDoMembro(Json membro, QPoint global);
    QCoro::Task<> _acaoMembro(Json membro, QString valor);
    QCoro::Task<> _acaoDoConvite(Json convite, QString valor);
    QCoro::Task<> _convidarEmail();
    QCoro::Task<> _criarLink();
    // Rebuilds from the detail (also after a theme change).
    void redesenhar();

private:
    QCoro::Task<bool> _fazerERecarregar(QByteArray metodo, QString caminho, std::optional<Json> corpo,
                                        QString ok);
    QWidget* _linhaDoMembro(const Json& membro, bool admin, bool dono, const QString& eu);
    QWidget* _linhaDoConvite(const Json& convite);
    void _redesenharLinhas();
    void _avisar(const QString& texto);
    QString _base() const;

    ResumoEquipe _equipe;
    std::function<void(QString)> _conversaDireta;
    DetalheDaEquipe* _detalhe;
    QList<Json> _convites;
    QString _busca;
    QVBoxLayout* _raiz;
    QWidget* _conteudo = nullptr;
    QLineEdit* _campoDeBusca = nullptr;
    QVBoxLayout* _linhas = nullptr;
};
