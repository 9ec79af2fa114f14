#pragma once

// The automations panel: the scheduled prompts of this device, with their schedule, their
// conversation and how the last run went; each is switched, run now, edited or deleted, and
// new ones are made for the conversation open at the time. With "Todas as conversas" on it
// lists every automation, else those of the open conversation (the tasks side panel of a
// conversation opens it so, its conversation being the open one).

#include "core/automacoes/automacoes.h"
#include "ui/automacoes_lumora_page/dialogo_de_automacao.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class LinhaDeEstado;
class QLabel;
class QPushButton;
class QVBoxLayout;

class AutomacoesPainel : public QWidget {
    Q_OBJECT
public:
    // `conversaAtual`: the open conversation's id (empty: none); `nomeDaConversa`: a
    // conversation's title for the rows (empty when unknown).
    // `motores`: the editor's engine menu (none: the conversation's own engine only).
    AutomacoesPainel(Automacoes& automacoes, std::function<QString()> conversaAtual,
                     std::function<QString(const QString&)> nomeDaConversa, bool todas = true,
                     QWidget* pai = nullptr, std::function<QList<EntradaDoMotor>()> motores = {});

    // Opens the editor (tests drive it): what it gave, or none when cancelled.
    std::function<std::optional<DadosDaAutomacao>(QWidget*, const std::optional<Automacao>&)> abrirEditor;

    void nova();
    void editar(const QString& id);
    void executarAgora(const QString& id);
    void excluir(const QString& id);
    void definirAtiva(const QString& id, bool ativa);
    void mostrarTodas(bool todas);
    QString textoDoEstado() const { return _ultimoEstado; }

    // "Diariamente · próxima 21/12/2026 09:00" (local time), "A cada 15 min · …", "Uma vez · …".
    static QString resumoDaAgenda(const Automacao& automacao);
    // The last run's state as the person reads it ("Ainda não rodou", "Rodando", …).
    static QString nomeDoEstado(const QString& ultimoEstado);

private:
    void _montar();
    void _mostrar(const QString& texto, bool erro);
    // Runs one change and shows its refusal.
    void _mudar(std::function<QCoro::Task<>()> mudanca);

    Automacoes& _automacoes;
    std::function<QString()> _conversaAtual;
    std::function<QString(const QString&)> _nomeDaConversa;
    std::function<QList<EntradaDoMotor>()> _motores;
    bool _todas = true;
    QCheckBox* _interruptorTodas = nullptr;
    QPushButton* _nova = nullptr;
    LinhaDeEstado* _estado = nullptr;
    QVBoxLayout* _lista = nullptr;
    QString _ultimoEstado;
};
