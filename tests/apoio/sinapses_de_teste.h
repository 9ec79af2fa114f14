#pragma once

// The companions' state on a host the test drives: each of the host's answers is the field of
// the same name, and a field left empty answers as if nothing were there (nobody signed in, in
// the foreground, no account server, so what would be sent stays pending, no cache, the
// system's offset, no scheduler, nothing deleted or reopened, texts compared as they are,
// nothing merged, and the root's notices). `refazer` starts over in the same place, so whatever
// holds the state (a screen, a mood engine) reaches the fresh one; the mission logbooks stay, as
// the process's do.

#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/tarefas/tarefas.h"
#include "data/db.h"
#include "sinapses/diario.h"
#include "sinapses/sinapses_estado.h"

#include <functional>
#include <optional>
#include <stdexcept>

namespace apoio {

struct GanchosDasSinapses {
    std::function<QString()> contaAtual;
    std::function<bool()> emPrimeiroPlano;
    std::function<QCoro::Task<Json>(QByteArray, QString, Json)> pedirAoServidor;
    Preferencias* loja = nullptr;
    std::function<void(std::function<void()>)> ouvirEstadoCentral;
    std::function<QString()> donoDasConversas;
    std::function<std::pair<QString, QString>()> provedorAtivo;
    std::function<int()> fusoAtual;
    Automacoes* agendador = nullptr;
    std::function<QCoro::Task<>(QString)> apagarConversa;
    std::function<QCoro::Task<>(QString)> reabrirSeAberta;
    std::function<QString(const QString&)> falaComparavel;
    PortasDosLegados portasDosLegados;
    Notificacoes* notificacoes = nullptr;
};

class SinapsesDeTeste : public GanchosDasSinapses {
public:
    SinapsesDeTeste() { _estado.emplace(_anfitriao); }
    SinapsesDeTeste(const SinapsesDeTeste&) = delete;
    SinapsesDeTeste& operator=(const SinapsesDeTeste&) = delete;

    SinapsesEstado& estado() { return *_estado; }
    // The logbooks the state's missions read and append to; a test reads and writes them too.
    DiarioDeBordo diario;
    // A fresh state in the same place, every field empty again.
    void refazer() {
        _estado.reset();
        static_cast<GanchosDasSinapses&>(*this) = GanchosDasSinapses();
        _estado.emplace(_anfitriao);
    }

private:
    class Anfitriao final : public AnfitriaoDasSinapses {
    public:
        Anfitriao(GanchosDasSinapses& g, DiarioDeBordo& diario) : _g(g), _diario(diario) {}
        QString contaAtual() override { return _g.contaAtual ? _g.contaAtual() : QString(); }
        bool emPrimeiroPlano() override { return !_g.emPrimeiroPlano || _g.emPrimeiroPlano(); }
        bool temServidor() override { return bool(_g.pedirAoServidor); }
        QCoro::Task<Json> pedirAoServidor(QByteArray verbo, QString caminho, Json corpo) override {
            if (!_g.pedirAoServidor) throw std::logic_error("no account server in this test");
            return _g.pedirAoServidor(std::move(verbo), std::move(caminho), std::move(corpo));
        }
        Preferencias* loja() override { return _g.loja; }
        void ouvirEstadoCentral(std::function<void()> aoMudar) override {
            if (_g.ouvirEstadoCentral) _g.ouvirEstadoCentral(std::move(aoMudar));
        }
        QString donoDasConversas() override {
            return _g.donoDasConversas ? _g.donoDasConversas() : QString();
        }
        std::pair<QString, QString> provedorAtivo() override {
            return _g.provedorAtivo ? _g.provedorAtivo() : std::pair<QString, QString>();
        }
        int fusoAtual() override { return _g.fusoAtual ? _g.fusoAtual() : sinapses_estado::_fusoMinutos(); }
        Automacoes* agendador() override { return _g.agendador; }
        QCoro::Task<> apagarConversa(QString conversaId) override {
            if (_g.apagarConversa) co_await _g.apagarConversa(std::move(conversaId));
        }
        QCoro::Task<> reabrirSeAberta(QString conversaId) override {
            if (_g.reabrirSeAberta) co_await _g.reabrirSeAberta(std::move(conversaId));
        }
        QString falaComparavel(const QString& texto) override {
            return _g.falaComparavel ? _g.falaComparavel(texto) : texto;
        }
        const PortasDosLegados& portasDosLegados() override { return _g.portasDosLegados; }
        DiarioDeBordo& diarioDeBordo() override { return _diario; }
        Db& db() override { return servicos::db(); }
        Tarefas& tarefas() override { return servicos::tarefas(); }
        Notificacoes& notificacoes() override {
            return _g.notificacoes ? *_g.notificacoes : servicos::notificacoes();
        }

    private:
        GanchosDasSinapses& _g;
        DiarioDeBordo& _diario;
    };

    Anfitriao _anfitriao{*this, diario};
    std::optional<SinapsesEstado> _estado;
};

// One kept for the whole test program: each case starts over with `refazer`, and work an
// earlier case left waiting (a load on the database) resumes on that fresh state, never on a
// freed one.
inline SinapsesDeTeste& sinapsesDoPrograma() {
    static SinapsesDeTeste s;
    return s;
}

} // namespace apoio
