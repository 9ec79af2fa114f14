#pragma once

// The settings page's "Sinapses" section: whether companions show in the drawer, where their
// presence is chosen, the background mode, whether the mascot's eyes follow the cursor and
// which companion's mascot shows. `SegundoPlanoDaSinapse` is the background mode's two
// switches: launch at login and keep running when the window closes.

#include "core/app_state/servicos.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class Interruptor;
class QComboBox;
class QVBoxLayout;
class Store;

struct ServicosDoSegundoPlano {
    // The close-to-tray preference.
    Store& store;
    InicioComSistema& inicio = servicos::inicioComSistema();
};

class SegundoPlanoDaSinapse : public QWidget {
    Q_OBJECT
public:
    explicit SegundoPlanoDaSinapse(ServicosDoSegundoPlano servicos, QWidget* pai = nullptr);
    bool ocupado() const { return _ocupado; }
    // Runs a change with both switches off; a failure is told and the switches show what the
    // services really hold afterwards.
    QCoro::Task<> mudar(std::function<QCoro::Task<>()> acao);

private:
    void _mostrar();

    ServicosDoSegundoPlano _servicos;
    bool _ocupado = false;
    Interruptor* _inicio = nullptr;
    Interruptor* _bandeja = nullptr;
};

class AjustesDasSinapses : public QWidget {
    Q_OBJECT
public:
    AjustesDasSinapses(ServicosDoSegundoPlano segundoPlano, SinapsesEstado& estado = servicos::sinapses(),
                       QWidget* pai = nullptr);

private:
    void _mostrar();

    SinapsesEstado& _estado;
    Interruptor* _naLista = nullptr;
    Interruptor* _olhos = nullptr;
    QWidget* _qual = nullptr;
    QComboBox* _escolhida = nullptr;
};
