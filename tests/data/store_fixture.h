#pragma once

// A fresh settings store per test: no preferences file, an in-memory vault.

#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

class StoreTeste : public ::testing::Test {
public:
    void SetUp() override {
        QFile::remove(Store::caminhoDasPreferencias());
        novoStore();
    }
    void TearDown() override {
        // Writes nobody awaited (they start on the next turn of the event loop) land
        // before the store goes away.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        novoStore();
    }

    // A new, unopened store over the same file, keeping what the vault holds.
    void novoStore() {
        auto c = std::make_unique<apoio::CofreNaMemoria>();
        if (cofre) c->itens = cofre->itens;
        cofre = c.get();
        apoio::reiniciarStore(std::move(c));
    }

    Store& store() { return servicos::store(); }
    void abrir() { apoio::aguardar(store().init()); }
    void reabrir() {
        novoStore();
        abrir();
    }

    // Writes the preferences file as an earlier run would have left it.
    static void semear(const Json& valores) {
        QFile f(Store::caminhoDasPreferencias());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json::bytes(valores));
    }

    // What the preferences file holds now.
    static Json noDisco() {
        QFile f(Store::caminhoDasPreferencias());
        if (!f.open(QIODevice::ReadOnly)) return Json::object();
        return json::ler(f.readAll());
    }

    template <typename T> static T aguardar(QCoro::Task<T>&& t) { return apoio::aguardar(std::move(t)); }

    apoio::CofreNaMemoria* cofre = nullptr;
};
