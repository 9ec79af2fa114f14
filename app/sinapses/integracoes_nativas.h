#pragma once

// Ties the companions to the desktop: which companion, if any, lives on the desktop (its
// presence is the desktop, the chosen one first), the desktop mascot running only while the
// app is not in front, every mood change and every change of its alert, name, look or
// preferences written into the mascot's state, and the alerts clicked on the desktop opened
// in the companion's conversation. Registered once, after the main window's first frame.

#include "sinapses/em_curso.h"
#include "sinapses/vigia_do_humor.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class AlertasDaSinapse;
class MascoteDesktop;
class PresencaDasSinapses;
class SinapsesEstado;

class IntegracoesDasSinapses {
public:
    // The root makes one with the companions' state, presence, alerts and desktop mascot it
    // made, and registers it once.
    IntegracoesDasSinapses(SinapsesEstado& estado, PresencaDasSinapses& presenca, AlertasDaSinapse& alertas,
                           MascoteDesktop& mascote)
        : _estado(estado), _presenca(presenca), _alertas(alertas), _mascote(mascote) {}
    ~IntegracoesDasSinapses();
    IntegracoesDasSinapses(const IntegracoesDasSinapses&) = delete;
    IntegracoesDasSinapses& operator=(const IntegracoesDasSinapses&) = delete;

    // What the integrations ask of the desktop; the start installs it.
    struct Ligacoes {
        // Opens the companion's page in the app.
        std::function<void(QString sinapseId)> abrir;
        // Whether the app is in front and receiving input.
        std::function<bool()> emFrente;
        // Whether the system asks for reduced motion.
        std::function<bool()> reduzirMovimento;
        // Calls the function when either changes, while the context lives.
        std::function<void(QObject* contexto, std::function<void()>)> ouvirCicloDeVida;
        std::function<void(QObject* contexto, std::function<void()>)> ouvirMovimento;
    };
    // Once per process; later calls do nothing.
    void registrar(Ligacoes ligacoes);
    // Opens the companion's conversation in the app (nothing before `registrar`).
    void abrir(QString sinapseId) const {
        if (_ligacoes.abrir) _ligacoes.abrir(std::move(sinapseId));
    }
    // The desktop mascot's requests, none of which acts before `registrar`: an alert clicked on
    // the desktop (see `_abrirAlerta`), and "esconder", which puts the companion (none: the
    // chosen one) back into its conversation and the mascot back into the app.
    void abrirAlertaDoDesktop(const QString& sinapseId, const QString& alertaId);
    void voltarParaConversa(const std::optional<QString>& sinapseId);

    // "desligado", "desktop" or "desktop-interno".
    const QString& modo() const { return _modo; }
    const QString& chave() const { return _chave; }
    // Re-derives the desktop companion, its state and the mascot's mode.
    void _ler();
    // Opens an alert clicked on the desktop when it is still the companion's current one.
    void _abrirAlerta(const QString& sinapseId, const QString& alertaId);
    // The serial chain's end, for tests.
    QCoro::Task<> _esperarParaTeste();

private:
    void _enviar(HumorDaSinapse humor, Zerudad sinapse);
    void _humorMudou();
    void _naFila(std::function<QCoro::Task<>()> passo);

    SinapsesEstado& _estado;
    PresencaDasSinapses& _presenca;
    AlertasDaSinapse& _alertas;
    MascoteDesktop& _mascote;
    bool _registrado = false;
    bool _emFrente = true;
    Ligacoes _ligacoes;
    std::unique_ptr<QObject> _escuta;
    std::unique_ptr<QObject> _escutaDoHumor;
    QPointer<VigiaDoHumor> _motor;
    QString _chave;
    QString _modo;
    em_curso::Cadeia _cadeia;
};
