#pragma once

// The team settings page: the active team (a switcher when there are several), its members
// and settings tabs, an invitation opened by its token (previewed, then accepted only on the
// person's word), and the room creation entries of the active team. It loads the team state
// when it opens and follows it: a reload without the team moves to another or to the no-team
// screen.

#include "equipe/equipe_estado.h"
#include "ui/equipe/aba_ajustes_da_equipe.h"
#include "ui/equipe/aba_membros_da_equipe.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <optional>

class CaixaDaEquipe;
class QVBoxLayout;
class QTabWidget;

class ConfiguracoesDaEquipePage : public QWidget {
    Q_OBJECT
public:
    ConfiguracoesDaEquipePage(EquipeEstado& estado, CaixaDaEquipe& caixa,
                              std::optional<QString> equipeId = {}, std::optional<QString> convite = {},
                              QWidget* pai = nullptr);

    bool carregando() const { return _carregando; }
    // The team the tabs show now ("" for none).
    const QString& equipeMostrada() const { return _mostrada; }
    AbaMembrosDaEquipe* abaMembros() const { return _membros; }
    AbaAjustesDaEquipe* abaAjustes() const { return _ajustes; }

    QCoro::Task<> _iniciar();
    QCoro::Task<> _abrirConvite(QString token);
    // The members tab's direct conversation: the room asked for, then opened.
    QCoro::Task<> _conversaDireta(QString equipeId, QString userId);
    QCoro::Task<> _responderConvite(ConviteEquipe convite, bool aceitar);
    QCoro::Task<> _entrarComLink();
    QCoro::Task<> _novaEquipe();
    // The selector's anchor (the active team's name) and its menu of teams.
    QWidget* _seletor();
    QCoro::Task<> _abrirSeletor(QPointer<QWidget> ancora);
    QTabWidget* abas() const { return _abas; }

private:
    void _redesenhar();
    void _avisar(const QString& texto);
    QWidget* _blocoDeConvites();
    QWidget* _barraDaEquipe(const ResumoEquipe& ativa);

    EquipeEstado& _estado;
    CaixaDaEquipe& _caixa;
    std::optional<QString> _equipeId;
    std::optional<QString> _convite;
    bool _carregando = true;
    QString _mostrada;
    QVBoxLayout* _raiz;
    QWidget* _conteudo = nullptr;
    QPointer<AbaMembrosDaEquipe> _membros;
    QPointer<AbaAjustesDaEquipe> _ajustes;
    QPointer<QTabWidget> _abas;
    QPointer<QWidget> _barra;
    QPointer<QWidget> _convites;
};
