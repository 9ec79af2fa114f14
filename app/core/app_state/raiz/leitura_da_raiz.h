#pragma once

// The providers' read port as the root answers it: one object, made once, that every host of
// the root hands on (a host takes it by deriving from ComLeituraDaRaiz<its interface>).

#include "core/registros/leitura_da_conversa_aberta.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/vida_do_processo.h"

#include <memory>
#include <utility>

class AppState;

std::unique_ptr<LeituraDosProvedores> criarLeituraDosProvedores(AppState& raiz);

template <class Anfitriao> class ComLeituraDaRaiz : public Anfitriao {
public:
    explicit ComLeituraDaRaiz(LeituraDosProvedores& leitura) : _leitura(leitura) {}

    QList<ProviderProfile> provedores() const final { return _leitura.provedores(); }
    std::optional<ProviderProfile> provedorDaSincronia() const final {
        return _leitura.provedorDaSincronia();
    }
    std::optional<ProviderProfile> provedorAtivo() const final { return _leitura.provedorAtivo(); }
    QCoro::Task<QString> chaveDoPerfil(QString idDoPerfil) final {
        return _leitura.chaveDoPerfil(std::move(idDoPerfil));
    }

private:
    LeituraDosProvedores& _leitura;
};

// The open conversation's ports and the process's life as the root answers them: one object,
// made with the root, that the hosts hand on. A host takes a port's answers by deriving from the
// matching Com…DaRaiz<its interface>; they nest, each takes the root's ports first and hands
// the rest of its arguments to the one inside, e.g.
//   ComTurnosDaRaiz<ComVidaDaRaiz<ComLeituraDaRaiz<AnfitriaoX>>>(portas, portas, leitura).
class PortasDaRaiz : public ConversaAbertaEVizinhos,
                     public LeituraDoProvedorDaConversa,
                     public VidaDoProcesso {};

std::unique_ptr<PortasDaRaiz> criarPortasDaRaiz(AppState& raiz);

// What every Com…DaRaiz below shares: the root's ports, taken first, the rest handed inside.
template <class Anfitriao> class NaRaiz : public Anfitriao {
public:
    template <class... Resto>
    explicit NaRaiz(PortasDaRaiz& portas, Resto&&... resto)
        : Anfitriao(std::forward<Resto>(resto)...), _portas(portas) {}

protected:
    PortasDaRaiz& _portas;
};

template <class Anfitriao> class ComConversaAbertaDaRaiz : public NaRaiz<Anfitriao> {
public:
    using NaRaiz<Anfitriao>::NaRaiz;

    std::optional<Conversation> conversaAberta() const final { return this->_portas.conversaAberta(); }
    QList<Message> mensagensAbertas() const final { return this->_portas.mensagensAbertas(); }
};

template <class Anfitriao> class ComEdicaoDaRaiz : public NaRaiz<Anfitriao> {
public:
    using NaRaiz<Anfitriao>::NaRaiz;

    void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) final {
        this->_portas.mudarConversaAberta(id, mudar);
    }
    void substituirMensagemAberta(const Message& mensagem) final {
        this->_portas.substituirMensagemAberta(mensagem);
    }
};

template <class Anfitriao> class ComRecargaDaRaiz : public NaRaiz<Anfitriao> {
public:
    using NaRaiz<Anfitriao>::NaRaiz;

    QCoro::Task<> recarregarConversas() final { return this->_portas.recarregarConversas(); }
};

template <class Anfitriao> class ComTurnosDaRaiz : public NaRaiz<Anfitriao> {
public:
    using NaRaiz<Anfitriao>::NaRaiz;

    bool conversaOcupada(const QString& conversaId) const final {
        return this->_portas.conversaOcupada(conversaId);
    }
    bool streaming() const final { return this->_portas.streaming(); }
};

template <class Anfitriao> class ComDonoDaRaiz : public NaRaiz<Anfitriao> {
public:
    using NaRaiz<Anfitriao>::NaRaiz;

    QString contaDasConversas() const final { return this->_portas.contaDasConversas(); }
    QString idDaConta() const final { return this->_portas.idDaConta(); }
};

template <class Anfitriao> class ComProvedorDaConversaDaRaiz : public NaRaiz<Anfitriao> {
public:
    using NaRaiz<Anfitriao>::NaRaiz;

    std::optional<ProviderProfile>
    provedorDaConversa(const std::optional<Conversation>& conversa) const final {
        return this->_portas.provedorDaConversa(conversa);
    }
};

template <class Anfitriao> class ComVidaDaRaiz : public NaRaiz<Anfitriao> {
public:
    using NaRaiz<Anfitriao>::NaRaiz;

    bool emPrimeiroPlano() const final { return this->_portas.emPrimeiroPlano(); }
    bool encerrando() const final { return this->_portas.encerrando(); }
};
