#pragma once

// The head of the team settings page: the team's logo (it leads to the settings tab), the
// team selector, the description on wide windows, and the summary row (members, who is
// online in the team's rooms, the viewer's role for owners and admins). It follows the team
// inbox: a change of presence redraws the count.

#include "equipe/equipe_estado.h"

#include <QWidget>
#include <functional>

class CaixaDaEquipe;
class QLabel;
class QVBoxLayout;

class CabecalhoDaEquipe : public QWidget {
    Q_OBJECT
public:
    // `seletor` is placed as it is; `aoTocarLogo` runs on a click of the logo.
    CabecalhoDaEquipe(ResumoEquipe equipe, CaixaDaEquipe& caixa, QWidget* seletor,
                      std::function<void()> aoTocarLogo, QWidget* pai = nullptr);

    // The online count drawn now (0: no mark).
    int online() const { return _online; }
    void redesenhar();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    ResumoEquipe _equipe;
    CaixaDaEquipe& _caixa;
    std::function<void()> _aoTocarLogo;
    QWidget* _seletor;
    QVBoxLayout* _coluna;
    QWidget* _logo = nullptr;
    QWidget* _resumo = nullptr;
    QLabel* _descricao = nullptr;
    bool _largo = true;
    int _online = 0;
};
