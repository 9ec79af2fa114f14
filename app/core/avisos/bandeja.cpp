#include "core/avisos/bandeja.h"

#include "core/base/assincrono.h"
#include "core/base/janela_secundaria.h"
#include "core/texto/idioma.h"
#include "plataforma/bandeja_do_sistema.h"
#include "plataforma/recursos.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cmath>

namespace bandeja {

QString inicialMaiusculaParaTeste(const QString& texto) {
    if (texto.isEmpty()) return texto;
    return texto.left(1).toUpper() + texto.mid(1);
}

QString quantidadeCurtaParaTeste(qint64 n) {
    if (n < 1'000) return QString::number(n);
    const bool milhoes = n >= 1'000'000;
    const double valor = double(n) / (milhoes ? 1'000'000.0 : 1'000.0);
    return QString::number(valor, 'f', 1).replace(u'.', u',') + u' ' +
           idioma::t(milhoes ? u"mi"_qs : u"mil"_qs);
}

InformacoesDaBandeja montarInformacoesDaBandeja(bool conectado, const QString& email, const QString& nome,
                                                const QString& plano, bool usoConhecido, bool ilimitado,
                                                qint64 usado, qint64 limite) {
    InformacoesDaBandeja info;
    const QString exibido = (nome.trimmed().isEmpty() ? email : nome).trimmed();
    if (conectado)
        info.conta = idioma::t(u"Conectado"_qs) + u": " +
                     (exibido.isEmpty() ? idioma::t(u"conta conectada"_qs) : exibido);
    else
        info.conta = inicialMaiusculaParaTeste(idioma::t(u"modo local, sem conta"_qs));
    if (conectado && !plano.trimmed().isEmpty())
        info.plano = idioma::t(u"Plano"_qs) + u": " + plano.trimmed();
    if (usoConhecido) {
        const QString hoje = idioma::t(u"Hoje"_qs) + u": " + quantidadeCurtaParaTeste(usado);
        if (ilimitado || limite < 1) {
            info.uso = hoje + u' ' + idioma::t(u"tokens"_qs) + u" · " + idioma::t(u"sem limite"_qs);
        } else {
            const double pct = std::clamp(double(usado) * 100.0 / double(limite), 0.0, 100.0);
            info.uso = hoje + u" / " + quantidadeCurtaParaTeste(limite) + u' ' + idioma::t(u"tokens"_qs) +
                       u" · " + QString::number(std::lround(pct)) + u'%';
        }
    }
    QStringList dica{QStringLiteral("Lumora"), info.conta};
    if (!info.uso.isEmpty()) dica << info.uso;
    info.dica = dica.join(u" · ");
    return info;
}

QString mensagemChatsTrabalhando(int quantidade) {
    if (quantidade == 1) return idioma::t(u"Você tem 1 chat trabalhando agora."_qs);
    return idioma::t(u"Você tem {quantidade} chats trabalhando agora."_qs)
        .replace(u"{quantidade}"_qs, QString::number(quantidade));
}

} // namespace bandeja

Bandeja::Bandeja() = default;
Bandeja::~Bandeja() = default;

bool Bandeja::suportado() {
    return !janela_secundaria::janelaSecundaria();
}

void Bandeja::definirJanela(QWindow* janela) {
    if (_janela == janela) return;
    if (_janela && _ouvindoJanela) _janela->removeEventFilter(this);
    _janela = janela;
    _ouvindoJanela = false;
    // A window whose native handle was made again keeps its close handled here.
    if (_janela && _impedindoFechar) {
        _janela->installEventFilter(this);
        _ouvindoJanela = true;
    }
}

void Bandeja::definirKit(std::unique_ptr<KitDaBandeja> kit) {
    _kitDaBandeja = std::move(kit);
}

KitDaBandeja& Bandeja::_kit() {
    if (!_kitDaBandeja) _kitDaBandeja = plataforma::bandejaDoSistema();
    return *_kitDaBandeja;
}

AcoesDaBandeja& Bandeja::_acoes() {
    static AcoesDaBandeja nenhuma;
    return _acoesNomeadas ? *_acoesNomeadas : nenhuma;
}

QCoro::Task<> Bandeja::prepararFechamento() {
    if (!suportado() || !_janela) co_return;
    if (!_ouvindoJanela) {
        _janela->installEventFilter(this);
        _ouvindoJanela = true;
    }
    _impedindoFechar = true;
}

bool Bandeja::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == _janela && evento->type() == QEvent::Close && _impedindoFechar) {
        // The close request becomes ours: the window stays until the handler decides.
        evento->ignore();
        assincrono::soltar(_aoPedirFechamento(), QStringLiteral("[bandeja] fechamento falhou: "));
        return true;
    }
    return QObject::eventFilter(alvo, evento);
}

QCoro::Task<> Bandeja::_aoPedirFechamento() {
    if (_saindo) co_return;
    if (_acoes().fecharNaBandeja()) {
        _ocultarOuMinimizar();
        co_return;
    }
    co_await sair();
}

void Bandeja::_ocultarOuMinimizar() {
    if (!_janela) return;
    if (_ligada && _kit().disponivel()) {
        _janela->hide();
        return;
    }
    _janela->show();
    _janela->showMinimized();
}

QCoro::Task<> Bandeja::ligar() {
    if (!suportado() || _ligada) co_return;
    co_await prepararFechamento();
    try {
        if (!_kit().disponivel()) {
            if (iniciarOculta) _ocultarOuMinimizar();
            co_return;
        }
        _kit().criar(recursos::iconeDoApp(), QStringLiteral("Lumora"));
        _desenharMenu();
        connect(&_kit(), &KitDaBandeja::pressionadoEsquerdo, this, [this] {
            assincrono::soltar(mostrar(), QStringLiteral("[bandeja] nao mostrei a janela: "));
        });
        connect(&_kit(), &KitDaBandeja::clicado, this, &Bandeja::aoClicarNoMenu);
        _ligada = true;
        if (iniciarOculta && _janela) _janela->hide();
    } catch (...) {
        // A hidden start must never leave the application without a way back.
        _ligada = false;
        try {
            _kit().destruir();
        } catch (...) {
        }
        if (iniciarOculta && _janela) {
            _janela->show();
            _janela->showMinimized();
        }
    }
}

void Bandeja::_desenharMenu() {
    if (!suportado()) return;
    const auto separador = [] { return ItemDaBandeja{{}, {}, false, QStringLiteral("separator")}; };
    QList<ItemDaBandeja> itens;
    itens << ItemDaBandeja{QStringLiteral("abrir"), idioma::t(u"Abrir"_qs)};
    if (!_info.conta.isEmpty()) {
        itens << separador() << ItemDaBandeja{QStringLiteral("conta_info"), u"   " + _info.conta, false};
        if (!_info.plano.isEmpty())
            itens << ItemDaBandeja{QStringLiteral("plano_info"), u"   " + _info.plano, false};
    }
    itens << separador() << ItemDaBandeja{QStringLiteral("uso"), idioma::t(u"Uso e limites"_qs)};
    if (!_info.uso.isEmpty()) itens << ItemDaBandeja{QStringLiteral("uso_info"), u"   " + _info.uso, false};
    itens << separador() << ItemDaBandeja{QStringLiteral("sair"), idioma::t(u"Sair do Lumora"_qs)};
    _itens = itens;
    ++_vezesDesenhado;
    _kit().definirMenu(_itens);
}

QCoro::Task<> Bandeja::atualizar(InformacoesDaBandeja info) {
    if (!suportado() || !_ligada || info == _info) co_return;
    _info = info;
    _kit().definirDica(_info.dica);
    _desenharMenu();
}

QCoro::Task<> Bandeja::mostrar() {
    if (!suportado() || !_janela) co_return;
    if (_janela->windowStates() & Qt::WindowMinimized) _janela->showNormal();
    _janela->show();
    _janela->raise();
    _janela->requestActivate();
}

void Bandeja::aoClicarNoMenu(const QString& chave) {
    if (chave == u"abrir") {
        assincrono::soltar(mostrar(), QStringLiteral("[bandeja] nao mostrei a janela: "));
    } else if (chave == u"uso") {
        assincrono::soltar(
            [](Bandeja* b) -> QCoro::Task<> {
                co_await b->mostrar();
                b->_acoes().abrirUso();
            }(this),
            QStringLiteral("[bandeja] nao abri o uso: "));
    } else if (chave == u"sair") {
        assincrono::soltar(sair(), QStringLiteral("[bandeja] saida falhou: "));
    }
}

QCoro::Task<> Bandeja::sair() {
    if (!suportado() || _saindo || _saidaEmCurso) co_return;
    _saidaEmCurso = true;
    try {
        if (!co_await _acoes().confirmarSaida()) {
            _saidaEmCurso = false;
            co_return;
        }
        _saindo = true;
        if (_janela) _janela->hide();

        const auto semFalha = [](std::function<QCoro::Task<>()> passo) -> QCoro::Task<> {
            try {
                if (passo) co_await passo();
            } catch (...) {
            }
        };
        // The three run side by side; each was started before the first is awaited.
        auto gancho = semFalha([this] { return _acoes().antesDeSair(); });
        auto bandeja = limpar();
        auto soltarFechamento = semFalha([this]() -> QCoro::Task<> {
            _impedindoFechar = false;
            co_return;
        });
        co_await std::move(gancho);
        co_await std::move(bandeja);
        co_await std::move(soltarFechamento);

        if (_destruir) {
            _destruir();
        } else {
            // The loop ends even when the window is no longer known here.
            if (_janela) _janela->close();
            QCoreApplication::quit();
        }
    } catch (...) {
        _saidaEmCurso = false;
        throw;
    }
    _saidaEmCurso = false;
}

QCoro::Task<> Bandeja::limpar() {
    try {
        co_await _acoes().limparContador();
    } catch (...) {
    }
    if (!suportado() || !_ligada) co_return;
    try {
        _kit().destruir();
    } catch (...) {
    }
    _ligada = false;
    disconnect(&_kit(), nullptr, this, nullptr);
}

