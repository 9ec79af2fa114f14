#pragma once

// What the account screens' tests share: the central state's fixture with the house
// preset on the loopback account server and no provider yet, a window to open panels
// over, helpers that find and press widgets, and a vault whose writes can be held.

#include "core/app_state/estado_apoio.h"

#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/registros/presets.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QTcpServer>
#include <QTest>

#include <QCoro/QCoroFuture>

namespace conta_teste {

using apoio::Roteiro;

// A vault whose writes wait while `preso` holds, as a locked system keyring does.
class CofrePreso : public apoio::CofreNaMemoria {
public:
    bool preso = false;
    // A write is waiting now.
    bool esperando() const { return _espera != nullptr; }
    void soltar() {
        preso = false;
        if (_espera) {
            _espera->finish();
            _espera.reset();
        }
    }
    QCoro::Task<> gravar(QString nome, QString valor) override {
        if (preso) {
            if (!_espera) {
                _espera = std::make_shared<QPromise<void>>();
                _espera->start();
            }
            QFuture<void> f = _espera->future();
            co_await f;
        }
        co_await apoio::CofreNaMemoria::gravar(std::move(nome), std::move(valor));
    }

private:
    std::shared_ptr<QPromise<void>> _espera;
};

// No provider, the house preset on the stand-in, the model list refused (not looked at).
class TelaDeConta : public estado_teste::EstadoComConta {
protected:
    void SetUp() override {
        EstadoComConta::SetUp();
        auto c = std::make_unique<CofrePreso>();
        cofrePreso = c.get();
        apoio::reiniciarStore(std::move(c));
        cofre = cofrePreso;
        abrirStore();
        ASSERT_TRUE(aguardar(servicos::store().setTempoReal(false)));
        estado().provedores().definirProvedores({});
        presets::definirBaseUrlDaCasaParaTeste(servidor.url());
        transporte->falharModelos = true;
        servidor.roteirizar("GET", QStringLiteral("/zu/me"), Roteiro::json(200, me("u1", "a@b.com")));
        tema::aplicar(tema::Modo::claro, 1.0);
        janela = std::make_unique<QWidget>();
        janela->resize(900, 820);
        janela->show();
    }
    void TearDown() override {
        janela.reset();
        girar();
        presets::definirBaseUrlDaCasaParaTeste(QString());
        tema::aplicar(tema::Modo::claro, 1.0);
        EstadoComConta::TearDown();
    }

    largura::Painel* painel() const { return largura::painelAberto(janela.get()); }
    // Waits for a panel whose content is (or holds) the object `nome`.
    template <typename T = QWidget> T* noPainel(const QString& nome) {
        T* achado = nullptr;
        apoio::girarAte(
            [&] {
                largura::Painel* p = painel();
                if (!p) return false;
                achado = p->findChild<T*>(nome);
                if (!achado && p->conteudo() && p->conteudo()->objectName() == nome)
                    achado = qobject_cast<T*>(p->conteudo());
                return achado != nullptr;
            },
            20'000);
        return achado;
    }
    static void clicar(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void digitar(QLineEdit* campo, const QString& texto) {
        ASSERT_NE(campo, nullptr);
        campo->clear();
        QTest::keyClicks(campo, texto);
    }
    // A port nothing listens on.
    static quint16 portaFechada() {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        const quint16 p = s.serverPort();
        s.close();
        return p;
    }
    static void emTodosOsTemas(const std::function<void(const QString& sufixo)>& f) {
        for (const auto& [modo, nome] :
             {std::pair{tema::Modo::claro, "claro"}, std::pair{tema::Modo::escuro, "escuro"}}) {
            tema::aplicar(modo, 1.0);
            f(QString::fromLatin1(nome));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    CofrePreso* cofrePreso = nullptr;
    std::unique_ptr<QWidget> janela;
};

} // namespace conta_teste
